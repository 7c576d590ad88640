#pragma once
// Published properties: every class lists its properties once, in a table that inherits its parent
// class's table. Callers enumerate them, tell their kind, and read or write each one by name or by a
// dotted path through owned sub-objects ("Margins.Left"). The layout loader, the language walk and
// the animations all go through this one registry, so a setter called by name behaves exactly like a
// setter called from code.
//
// A class publishes its table like this:
//
//   const Ui::ClassInfo& Button::StaticClass() {
//       static const Ui::ClassInfo info = Ui::ClassBuilder<Button>(L"Button", &Control::StaticClass())
//           .String(L"Text", &Button::Text, &Button::SetText)
//           .Enumeration(L"Kind", &Button::Kind, &Button::SetKind)   // needs EnumInfoOf(ButtonKind)
//           .Object(L"Font", &Button::Font)                           // owned sub-object
//           .Event(L"OnClick", &Button::OnClick)                      // std::function member
//           .Build();
//       return info;
//   }
//   const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
//
// Forms also publish their handler methods (.Method(L"ButtonNextClick", &MyForm::ButtonNextClick)),
// which layouts bind to event properties by name.
#include "Core.Errors.h"
#include "Ui.PlainFunction.h"
#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace Ui {

// Colour value 0x00BBGGRR (red in the low byte); negative values name system colours.
using TColor = std::int32_t;

// Unknown property, wrong kind or value, bad path.
class EPropertyError : public Core::Exception { using Core::Exception::Exception; };

enum class PropertyKind { Integer, Int64, Float, Boolean, String, Color, Enumeration, Set, Object, Event };
std::wstring_view PropertyKindName(PropertyKind kind);

// The member names of an enumeration, by ordinal 0, 1, ...
class EnumInfo {
public:
    EnumInfo(std::wstring name, std::vector<std::wstring> members);
    const std::wstring& Name() const { return FName; }
    const std::vector<std::wstring>& Members() const { return FMembers; }
    int Count() const { return static_cast<int>(FMembers.size()); }
    // Throws EPropertyError for an ordinal outside the enumeration.
    const std::wstring& MemberName(int ordinal) const;
    // The ordinal of a member name (ignoring case), or -1.
    int Ordinal(std::wstring_view member) const;

private:
    std::wstring FName;
    std::vector<std::wstring> FMembers;
};

// A set over an enumeration of at most 32 members, stored as bits (bit n = ordinal n).
template <typename E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> items) {
        for (E e : items) FBits |= Bit(e);
    }
    static constexpr EnumSet FromBits(std::uint32_t bits) {
        EnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr EnumSet& Include(E e) { FBits |= Bit(e); return *this; }
    constexpr EnumSet& Exclude(E e) { FBits &= ~Bit(e); return *this; }
    constexpr EnumSet operator+(EnumSet o) const { return FromBits(FBits | o.FBits); }
    constexpr EnumSet operator-(EnumSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr EnumSet operator*(EnumSet o) const { return FromBits(FBits & o.FBits); }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
    std::uint32_t FBits = 0;
};

// A value for an event property: a std::function of the event's exact type, type-erased.
class Handler {
public:
    Handler() = default;
    template <typename Sig>
    explicit Handler(std::function<Sig> function)
        : FEmpty(!function), FFunction(std::move(function)), FType(typeid(std::function<Sig>)) {}
    bool Empty() const { return FEmpty; }
    std::type_index Type() const { return FType; }
    // The function when the handler holds exactly this type, else null.
    template <typename Sig>
    const std::function<Sig>* Target() const { return std::any_cast<std::function<Sig>>(&FFunction); }

private:
    bool FEmpty = true;
    std::any FFunction;
    std::type_index FType = typeid(void);
};

class Persistent;
class ClassInfo;

// One property value. Integers, colours, enumeration ordinals and set bits are held as int64.
class PropertyValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::wstring, Persistent*, Handler>;

    PropertyValue() = default;
    PropertyValue(bool value) : FValue(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PropertyValue(T value) : FValue(static_cast<std::int64_t>(value)) {}
    PropertyValue(double value) : FValue(value) {}
    PropertyValue(std::wstring value) : FValue(std::move(value)) {}
    PropertyValue(std::wstring_view value) : FValue(std::wstring(value)) {}
    PropertyValue(const wchar_t* value) : FValue(std::wstring(value)) {}
    PropertyValue(Persistent* value) : FValue(value) {}
    PropertyValue(Handler value) : FValue(std::move(value)) {}

    bool IsEmpty() const { return FValue.index() == 0; }
    bool IsBoolean() const { return std::holds_alternative<bool>(FValue); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(FValue); }
    bool IsFloat() const { return std::holds_alternative<double>(FValue); }
    bool IsString() const { return std::holds_alternative<std::wstring>(FValue); }
    bool IsObject() const { return std::holds_alternative<Persistent*>(FValue); }
    bool IsHandler() const { return std::holds_alternative<Handler>(FValue); }

    // Each throws EPropertyError when the value holds another type (or, for AsInteger, a number
    // outside the 32-bit range). AsFloat also takes integers.
    bool AsBoolean() const;
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    double AsFloat() const;
    const std::wstring& AsString() const;
    Persistent* AsObject() const;
    const Handler& AsHandler() const;

    const Storage& Get() const { return FValue; }
    // Short description for messages ("integer 5", "string \"x\"").
    std::wstring Describe() const;

private:
    Storage FValue;
};

// One published property of a class.
class PropertyInfo {
public:
    using Getter = PlainFunction<PropertyValue(const Persistent&)>;
    using Setter = PlainFunction<void(Persistent&, const PropertyValue&)>;

    PropertyInfo(std::wstring name, PropertyKind kind, Getter getter, Setter setter);

    const std::wstring& Name() const { return FName; }
    PropertyKind Kind() const { return FKind; }
    // Enumeration and Set: the member names.
    const EnumInfo* Enum() const { return FEnum; }
    // Object: the class the value belongs to.
    const ClassInfo* ObjectClass() const { return FObjectClass ? &FObjectClass() : nullptr; }
    // Object: a reference to another component (writable) rather than an owned sub-object.
    bool IsReference() const { return FKind == PropertyKind::Object && static_cast<bool>(FSetter); }
    // Event: the std::function type a handler must have.
    std::type_index EventType() const { return FEventType; }
    bool IsReadOnly() const { return !FSetter; }

    PropertyValue Get(const Persistent& instance) const;
    // Converts where the kind allows it (an enumeration takes its ordinal or a member name, a float an
    // integer) and throws EPropertyError for a read-only property or a value of the wrong kind.
    void Set(Persistent& instance, const PropertyValue& value) const;

private:
    template <typename C> friend class ClassBuilder;
    std::wstring FName;
    PropertyKind FKind;
    Getter FGetter;
    Setter FSetter;
    const EnumInfo* FEnum = nullptr;
    // A function, not the table itself: a class may refer to objects of its own class, whose table
    // is still being built.
    const ClassInfo& (*FObjectClass)() = nullptr;
    std::type_index FEventType = typeid(void);
};

// A published method: a handler that layouts bind to event properties by name.
class MethodInfo {
public:
    using Binder = PlainFunction<Handler(Persistent& target)>;
    MethodInfo(std::wstring_view name, std::type_index type, Binder binder) : FName(name), FType(type), FBinder(std::move(binder)) {}
    const std::wstring& Name() const { return FName; }
    std::type_index Type() const { return FType; }
    // The handler bound to this instance (which must be of the publishing class).
    Handler Bind(Persistent& target) const { return FBinder(target); }

private:
    std::wstring FName;
    std::type_index FType;
    Binder FBinder;
};

// The property table of one class. Lookups ignore case; a derived class's property of the same name
// replaces the inherited one.
class ClassInfo {
public:
    ClassInfo(std::wstring name, const ClassInfo* parent) : FName(std::move(name)), FParent(parent) {}

    const std::wstring& Name() const { return FName; }
    const ClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const ClassInfo& other) const;

    // Own and inherited properties, the base class's first.
    std::vector<const PropertyInfo*> Properties() const;
    const PropertyInfo* FindProperty(std::wstring_view name) const;
    // Throws EPropertyError naming the class when there is no such property.
    const PropertyInfo& Property(std::wstring_view name) const;

    std::vector<const MethodInfo*> Methods() const;
    const MethodInfo* FindMethod(std::wstring_view name) const;

private:
    template <typename C> friend class ClassBuilder;
    // Out of line, so that each published property costs its class's table little code.
    PropertyInfo& AddProperty(std::wstring_view name, PropertyKind kind, const PropertyInfo::Getter& getter,
                              const PropertyInfo::Setter& setter);
    void AddMethod(std::wstring_view name, std::type_index type, const MethodInfo::Binder& binder);
    std::wstring FName;
    const ClassInfo* FParent;
    std::vector<PropertyInfo> FProperties;
    std::vector<MethodInfo> FMethods;
};

// Base of everything that publishes properties.
class Persistent {
public:
    Persistent() = default;
    Persistent(const Persistent&) = delete;
    Persistent& operator=(const Persistent&) = delete;
    virtual ~Persistent() = default;

    static const ClassInfo& StaticClass();
    virtual const ClassInfo& GetClass() const { return StaticClass(); }
};

// Builds a class's table; see the top of this file.
template <typename C>
class ClassBuilder {
public:
    ClassBuilder(std::wstring name, const ClassInfo* parent) : FInfo(std::move(name), parent) {}

    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Integer(std::wstring_view name, G getter, S setter = nullptr) {
        Add<std::int32_t>(name, PropertyKind::Integer, getter, setter,
                          [](const PropertyValue& v) { return v.AsInteger(); });
        return *this;
    }
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Int64(std::wstring_view name, G getter, S setter = nullptr) {
        Add<std::int64_t>(name, PropertyKind::Int64, getter, setter,
                          [](const PropertyValue& v) { return v.AsInt64(); });
        return *this;
    }
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Float(std::wstring_view name, G getter, S setter = nullptr) {
        Add<double>(name, PropertyKind::Float, getter, setter, [](const PropertyValue& v) { return v.AsFloat(); });
        return *this;
    }
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Boolean(std::wstring_view name, G getter, S setter = nullptr) {
        Add<bool>(name, PropertyKind::Boolean, getter, setter, [](const PropertyValue& v) { return v.AsBoolean(); });
        return *this;
    }
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& String(std::wstring_view name, G getter, S setter = nullptr) {
        Add<std::wstring>(name, PropertyKind::String, getter, setter,
                          [](const PropertyValue& v) { return v.AsString(); });
        return *this;
    }
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Color(std::wstring_view name, G getter, S setter = nullptr) {
        Add<TColor>(name, PropertyKind::Color, getter, setter,
                    [](const PropertyValue& v) { return static_cast<TColor>(v.AsInt64()); });
        return *this;
    }
    // The getter returns an enumeration type E for which EnumInfoOf(E{}) is declared.
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Enumeration(std::wstring_view name, G getter, S setter = nullptr) {
        using E = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        PropertyInfo& p = Add<std::int64_t>(
            name, PropertyKind::Enumeration,
            [getter](const C& c) { return static_cast<std::int64_t>(std::invoke(getter, c)); }, WrapEnum<E>(setter),
            [](const PropertyValue& v) { return v.AsInt64(); });
        p.FEnum = &EnumInfoOf(E{});
        return *this;
    }
    // The getter returns a set over E (EnumSet<E>) for which EnumInfoOf(E{}) is declared.
    template <typename G, typename S = std::nullptr_t>
    ClassBuilder& Set(std::wstring_view name, G getter, S setter = nullptr) {
        using T = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        using E = decltype(SetElement(T{}));
        PropertyInfo& p = Add<std::int64_t>(
            name, PropertyKind::Set,
            [getter](const C& c) { return static_cast<std::int64_t>(SetBits(std::invoke(getter, c))); },
            WrapSet<T>(setter), [](const PropertyValue& v) { return v.AsInt64(); });
        p.FEnum = &EnumInfoOf(E{});
        return *this;
    }
    // An owned sub-object (Margins, Font): read-only here, written through dotted paths.
    template <typename G>
    ClassBuilder& Object(std::wstring_view name, G getter) {
        using T = std::remove_pointer_t<std::remove_cvref_t<std::invoke_result_t<G, C&>>>;
        PropertyInfo::Getter get = [getter](const Persistent& p) {
            C& c = const_cast<C&>(Cast<const C>(p));
            return PropertyValue(static_cast<Persistent*>(std::invoke(getter, c)));
        };
        FInfo.AddProperty(name, PropertyKind::Object, get, nullptr).FObjectClass = &T::StaticClass;
        return *this;
    }
    // A reference to another object of class T (or none), e.g. a popup menu or an animation target.
    template <typename G, typename S>
    ClassBuilder& Reference(std::wstring_view name, G getter, S setter) {
        using T = std::remove_pointer_t<std::remove_cvref_t<std::invoke_result_t<G, const C&>>>;
        PropertyInfo::Getter get = [getter](const Persistent& p) {
            return PropertyValue(static_cast<Persistent*>(const_cast<T*>(std::invoke(getter, Cast<const C>(p)))));
        };
        PropertyInfo::Setter set = [setter](Persistent& p, const PropertyValue& v) {
            Persistent* object = v.IsEmpty() ? nullptr : v.AsObject();
            T* typed = object ? dynamic_cast<T*>(object) : nullptr;
            if (object && !typed)
                throw EPropertyError(L"An object of class " + object->GetClass().Name() + L" cannot be assigned here: " +
                                     T::StaticClass().Name() + L" expected.");
            std::invoke(setter, Cast<C>(p), typed);
        };
        FInfo.AddProperty(name, PropertyKind::Object, get, set).FObjectClass = &T::StaticClass;
        return *this;
    }
    // An event: a public std::function member.
    template <typename Sig>
    ClassBuilder& Event(std::wstring_view name, std::function<Sig> C::*member) {
        PropertyInfo::Getter get = [member](const Persistent& p) { return PropertyValue(Handler(Cast<const C>(p).*member)); };
        PropertyInfo::Setter set = [member](Persistent& p, const PropertyValue& v) {
            std::function<Sig>& target = Cast<C>(p).*member;
            if (v.IsEmpty()) { target = nullptr; return; }
            const Handler& h = v.AsHandler();
            if (h.Empty()) { target = nullptr; return; }
            const std::function<Sig>* f = h.Target<Sig>();
            if (!f) throw EPropertyError(L"The handler does not have the event's parameters.");
            target = *f;
        };
        FInfo.AddProperty(name, PropertyKind::Event, get, set).FEventType = typeid(std::function<Sig>);
        return *this;
    }
    // A handler method that layouts bind to events by name.
    template <typename R, typename... A>
    ClassBuilder& Method(std::wstring_view name, R (C::*method)(A...)) {
        using F = std::function<R(A...)>;
        MethodInfo::Binder bind = [method](Persistent& target) {
            C* c = &Cast<C>(target);
            return Handler(F([c, method](A... args) -> R { return (c->*method)(std::forward<A>(args)...); }));
        };
        FInfo.AddMethod(name, typeid(F), bind);
        return *this;
    }

    ClassInfo Build() { return std::move(FInfo); }

private:
    template <typename T>
    static T& Cast(std::conditional_t<std::is_const_v<T>, const Persistent&, Persistent&> p) {
        T* c = dynamic_cast<T*>(&p);
        if (!c) throw EPropertyError(L"The object is not of the class that publishes this property.");
        return *c;
    }
    // Sets: Ui::EnumSet, or any set template over its enumeration with Mask()/FromMask().
    template <template <typename> class S, typename E>
    static E SetElement(S<E>);
    template <typename T>
    static std::uint32_t SetBits(const T& set) {
        if constexpr (requires { set.Bits(); }) return set.Bits();
        else return set.Mask();
    }
    template <typename T>
    static T MakeSet(std::uint32_t bits) {
        if constexpr (requires { T::FromBits(bits); }) return T::FromBits(bits);
        else return T::FromMask(bits);
    }

    template <typename E, typename S>
    static auto WrapEnum(S setter) {
        if constexpr (std::is_null_pointer_v<S>) return nullptr;
        else return [setter](C& c, std::int64_t v) { std::invoke(setter, c, static_cast<E>(v)); };
    }
    template <typename T, typename S>
    static auto WrapSet(S setter) {
        if constexpr (std::is_null_pointer_v<S>) return nullptr;
        else return [setter](C& c, std::int64_t v) { std::invoke(setter, c, MakeSet<T>(static_cast<std::uint32_t>(v))); };
    }

    template <typename T, typename G, typename S, typename Convert>
    PropertyInfo& Add(std::wstring_view name, PropertyKind kind, G getter, S setter, Convert convert) {
        PropertyInfo::Getter get = [getter](const Persistent& p) {
            return PropertyValue(static_cast<T>(std::invoke(getter, Cast<const C>(p))));
        };
        PropertyInfo::Setter set;
        if constexpr (!std::is_null_pointer_v<S>)
            set = [setter, convert](Persistent& p, const PropertyValue& v) { std::invoke(setter, Cast<C>(p), convert(v)); };
        return FInfo.AddProperty(name, kind, get, set);
    }

    ClassInfo FInfo;
};

// --- Access by name and dotted path ---------------------------------------------------------------

// The object that holds the last part of a path, and that part's property.
struct PropertyTarget {
    Persistent* Instance = nullptr;
    const PropertyInfo* Info = nullptr;
};
// Every part of "A.B.C" but the last must name an object property holding an object. Throws
// EPropertyError naming the path and the class when a part is unknown or an object is missing.
PropertyTarget ResolvePropertyPath(Persistent& root, std::wstring_view path);
// The same, answering an empty target instead of throwing.
PropertyTarget TryResolvePropertyPath(Persistent& root, std::wstring_view path) noexcept;

PropertyValue GetPropertyValue(const Persistent& root, std::wstring_view path);
void SetPropertyValue(Persistent& root, std::wstring_view path, const PropertyValue& value);
PropertyKind GetPropertyKind(const Persistent& root, std::wstring_view path);

// Text forms, for drivers and messages: integers in decimal, Booleans "True"/"False", enumerations by
// member name, sets as "[A,B]", colours in decimal (and "#RRGGBB" when setting), objects by their
// component name. Events cannot be written as text.
std::wstring GetPropertyText(const Persistent& root, std::wstring_view path);
void SetPropertyText(Persistent& root, std::wstring_view path, std::wstring_view text);
// Converts a text to a value for this property's kind; throws EPropertyError when it does not fit.
PropertyValue PropertyValueFromText(const PropertyInfo& info, std::wstring_view text);
std::wstring PropertyValueToText(const PropertyInfo& info, const PropertyValue& value);

// Copies every writable property of the source whose name the target also publishes with the same
// kind (objects and events excluded): assignment between related classes by property names.
void CopyPublishedProperties(const Persistent& source, Persistent& target);

}  // namespace Ui
