/*
 * Describes classes at run time: a ClassInfo chain lists properties and methods, and values travel
 * between callers and objects as a variant, PropertyValue. A dotted path is first walked to the
 * object that holds the last property; the getter or setter stored in that property's entry then
 * does the transfer. Text is turned into a value by the property's kind before the setter runs,
 * and values are turned back into text the same way. Enumerations and sets travel as integers, an
 * ordinal or a bit mask, and are checked against their member list before they are stored.
 * Failures are raised as EPropertyError with the property or path in the message.
 */
#include "Ui.Properties.h"
#include "Core.Strings.h"
#include <algorithm>
#include <limits>

namespace Ui {

namespace {

std::wstring Quote(std::wstring_view text) { return L"'" + std::wstring(text) + L"'"; }

// Lists the permitted names in the message: text Foo against members None and Single ends in
// "(None, Single).".
std::wstring NotAMember(std::wstring_view text, const EnumInfo& info) {
    std::wstring members;
    for (const std::wstring& m : info.Members()) members += (members.empty() ? L"" : L", ") + m;
    return Quote(text) + L" is not a member of the enumeration " + info.Name() + L" (" + members + L").";
}

// The name a component goes by in messages, when it has one (Persistent knows no names).
std::wstring ObjectLabel(const Persistent& object) {
    // The name is looked up as an ordinary published property, so a class without one, or with one
    // of another kind, falls through to the class label. The kind test also keeps AsString below
    // from throwing while a message is being built.
    const PropertyInfo* name = object.GetClass().FindProperty(L"Name");
    if (name && name->Kind() == PropertyKind::String) {
        // Copied on purpose: Get returns a temporary and AsString a reference into it, which would
        // dangle after this statement.
        const std::wstring text = name->Get(object).AsString();
        if (!text.empty()) return text + L" (" + object.GetClass().Name() + L")";
    }
    return L"an object of class " + object.GetClass().Name();
}

}  // namespace

std::wstring_view PropertyKindName(PropertyKind kind) {
    switch (kind) {
    case PropertyKind::Integer: return L"integer";
    case PropertyKind::Int64: return L"64-bit integer";
    case PropertyKind::Float: return L"float";
    case PropertyKind::Boolean: return L"Boolean";
    case PropertyKind::String: return L"string";
    case PropertyKind::Color: return L"colour";
    case PropertyKind::Enumeration: return L"enumeration";
    case PropertyKind::Set: return L"set";
    case PropertyKind::Object: return L"object";
    case PropertyKind::Event: return L"event";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return L"unknown";
}

// --- EnumInfo -------------------------------------------------------------------------------------

EnumInfo::EnumInfo(std::wstring name, std::vector<std::wstring> members) : FName(std::move(name)), FMembers(std::move(members)) {}

// The inverse of Ordinal. It throws on a bad ordinal, whereas Ordinal reports an unknown name with
// -1 and leaves the message to its caller.
const std::wstring& EnumInfo::MemberName(int ordinal) const {
    if (ordinal < 0 || ordinal >= Count())
        throw EPropertyError(std::to_wstring(ordinal) + L" is not a member of the enumeration " + FName + L".");
    return FMembers[static_cast<size_t>(ordinal)];
}

// Ordinals are positions in the member list, so reordering members changes the meaning of stored
// numbers and set bits. Were a name listed twice, the first position would win.
int EnumInfo::Ordinal(std::wstring_view member) const {
    for (size_t i = 0; i < FMembers.size(); ++i)
        if (Core::SameText(FMembers[i], member)) return static_cast<int>(i);
    return -1;
}

// --- PropertyValue --------------------------------------------------------------------------------

namespace {
// Must stay [[noreturn]]: the accessors below end with this call and have no return statement
// after it.
[[noreturn]] void WrongType(const PropertyValue& value, std::wstring_view wanted) {
    throw EPropertyError(L"A " + std::wstring(wanted) + L" was expected, not " + value.Describe() + L".");
}
}  // namespace

bool PropertyValue::AsBoolean() const {
    if (auto p = std::get_if<bool>(&FValue)) return *p;
    WrongType(*this, L"Boolean");
}

// Integers are held as 64 bits, so the narrowing is checked here: 2147483648 throws instead of
// wrapping to a negative number.
std::int32_t PropertyValue::AsInteger() const {
    const std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw EPropertyError(std::to_wstring(v) + L" is outside the range of a 32-bit integer.");
    return static_cast<std::int32_t>(v);
}

std::int64_t PropertyValue::AsInt64() const {
    if (auto p = std::get_if<std::int64_t>(&FValue)) return *p;
    WrongType(*this, L"integer");
}

// Widens integers, so a whole number such as 4 will do where a float is wanted. The reverse does
// not hold: AsInt64 refuses a double, even 4.0. Integers beyond 2^53 may be rounded.
double PropertyValue::AsFloat() const {
    if (auto p = std::get_if<double>(&FValue)) return *p;
    if (auto p = std::get_if<std::int64_t>(&FValue)) return static_cast<double>(*p);
    WrongType(*this, L"number");
}

// The reference points into this value, so it must not outlive the value or an assignment to it.
const std::wstring& PropertyValue::AsString() const {
    if (auto p = std::get_if<std::wstring>(&FValue)) return *p;
    WrongType(*this, L"string");
}

Persistent* PropertyValue::AsObject() const {
    if (auto p = std::get_if<Persistent*>(&FValue)) return *p;
    WrongType(*this, L"object");
}

const Handler& PropertyValue::AsHandler() const {
    if (auto p = std::get_if<Handler>(&FValue)) return *p;
    WrongType(*this, L"handler");
}

// Used for error messages. std::visit needs an overload for each alternative of the variant, so a
// type added there must be added to Visitor too.
std::wstring PropertyValue::Describe() const {
    struct Visitor {
        std::wstring operator()(std::monostate) const { return L"nothing"; }
        std::wstring operator()(bool v) const { return v ? L"Boolean True" : L"Boolean False"; }
        std::wstring operator()(std::int64_t v) const { return L"integer " + std::to_wstring(v); }
        std::wstring operator()(double v) const { return L"number " + std::to_wstring(v); }
        std::wstring operator()(const std::wstring& v) const { return L"string \"" + v + L"\""; }
        std::wstring operator()(Persistent* v) const { return v ? ObjectLabel(*v) : L"no object"; }
        std::wstring operator()(const Handler&) const { return L"a handler"; }
    };
    return std::visit(Visitor{}, FValue);
}

// --- PropertyInfo ---------------------------------------------------------------------------------

PropertyInfo::PropertyInfo(std::wstring name, PropertyKind kind, Getter getter, Setter setter)
    : FName(std::move(name)), FKind(kind), FGetter(std::move(getter)), FSetter(std::move(setter)) {}

// Calls the getter unchecked: a property may lack a setter, which makes it read-only, but it needs
// a getter.
PropertyValue PropertyInfo::Get(const Persistent& instance) const { return FGetter(instance); }

// Checks and normalises the value by kind before the setter sees it. The read-only test stands
// outside the try because its message already names the property; what is thrown inside gets the
// name put in front.
void PropertyInfo::Set(Persistent& instance, const PropertyValue& value) const {
    if (!FSetter) throw EPropertyError(L"The property " + FName + L" is read-only.");
    try {
        switch (FKind) {
        // Accepts a member name or an ordinal, but the setter is always handed the ordinal, so it
        // need not deal with strings.
        case PropertyKind::Enumeration: {
            std::int64_t ordinal = -1;
            if (value.IsString()) {
                ordinal = FEnum->Ordinal(value.AsString());
                if (ordinal < 0)
                    throw EPropertyError(NotAMember(value.AsString(), *FEnum));
            } else {
                ordinal = value.AsInt64();
                if (ordinal < 0 || ordinal >= FEnum->Count())
                    throw EPropertyError(std::to_wstring(ordinal) + L" is not a member of the enumeration " + FEnum->Name() + L".");
            }
            FSetter(instance, PropertyValue(ordinal));
            return;
        }
        case PropertyKind::Set: {
            const std::int64_t bits = value.AsInt64();
            // With 3 members the masks 0 to 7 pass, while 8 >> 3 leaves 1 and is refused. The
            // Count() < 64 test comes first because shifting a 64-bit value by 64 or more is
            // undefined.
            if (bits < 0 || (FEnum->Count() < 64 && (bits >> FEnum->Count()) != 0))
                throw EPropertyError(std::to_wstring(bits) + L" holds bits outside the set of " + FEnum->Name() + L".");
            FSetter(instance, value);
            return;
        }
        case PropertyKind::Color: {
            // Colours are 32-bit; unsigned spellings of negative values (0xFF00000F) are accepted.
            const std::int64_t v = value.AsInt64();
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
                throw EPropertyError(std::to_wstring(v) + L" is not a colour value.");
            // Folds both spellings into one signed 32-bit value: 0xFF00000F, which is 4278190095,
            // reaches the setter as -16777201, just as if that negative number had been given.
            FSetter(instance, PropertyValue(static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)))));
            return;
        }
        default:
            FSetter(instance, value);
        }
    } catch (const EPropertyError& e) {
        // Errors the setter itself raises as EPropertyError get the prefix as well; exceptions of
        // unrelated types pass through unchanged.
        throw EPropertyError(L"Property " + FName + L": " + e.Message());
    }
}

// --- ClassInfo ------------------------------------------------------------------------------------

PropertyInfo& ClassInfo::AddProperty(std::wstring_view name, PropertyKind kind, const PropertyInfo::Getter& getter,
                                     const PropertyInfo::Setter& setter) {
    // Hands back the stored entry, not a copy, so changes made through the reference take effect
    // in the class's table.
    return FProperties.emplace_back(std::wstring(name), kind, getter, setter);
}

void ClassInfo::AddMethod(std::wstring_view name, std::type_index type, const MethodInfo::Binder& binder) {
    FMethods.emplace_back(name, type, binder);
}

// Classes are compared by address, not by name, so a class must be represented by one ClassInfo
// object. A class counts as inheriting from itself.
bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->FParent)
        if (c == &other) return true;
    return false;
}

// Ancestors' properties come first. A property declared again in a descendant replaces the
// inherited entry at its old position, so a name is listed once and the entry agrees with what
// FindProperty returns.
std::vector<const PropertyInfo*> ClassInfo::Properties() const {
    std::vector<const PropertyInfo*> result = FParent ? FParent->Properties() : std::vector<const PropertyInfo*>{};
    for (const PropertyInfo& p : FProperties) {
        auto same = std::find_if(result.begin(), result.end(), [&](const PropertyInfo* q) { return Core::SameText(q->Name(), p.Name()); });
        if (same != result.end()) *same = &p;
        else result.push_back(&p);
    }
    return result;
}

// Searches from this class upwards, so the most derived declaration wins.
const PropertyInfo* ClassInfo::FindProperty(std::wstring_view name) const {
    for (const ClassInfo* c = this; c; c = c->FParent)
        for (const PropertyInfo& p : c->FProperties)
            if (Core::SameText(p.Name(), name)) return &p;
    return nullptr;
}

const PropertyInfo& ClassInfo::Property(std::wstring_view name) const {
    if (const PropertyInfo* p = FindProperty(name)) return *p;
    throw EPropertyError(L"The class " + FName + L" has no property " + Quote(name) + L".");
}

// Unlike Properties, this does not merge equal names: a method declared again appears twice, the
// ancestor's entry first. FindMethod picks the descendant's.
std::vector<const MethodInfo*> ClassInfo::Methods() const {
    std::vector<const MethodInfo*> result = FParent ? FParent->Methods() : std::vector<const MethodInfo*>{};
    for (const MethodInfo& m : FMethods) result.push_back(&m);
    return result;
}

const MethodInfo* ClassInfo::FindMethod(std::wstring_view name) const {
    for (const ClassInfo* c = this; c; c = c->FParent)
        for (const MethodInfo& m : c->FMethods)
            if (Core::SameText(m.Name(), name)) return &m;
    return nullptr;
}

const ClassInfo& Persistent::StaticClass() {
    // The null parent ends the upward walks. The static local is built on first use, which lets
    // other static initialisers call this in any order.
    static const ClassInfo info(L"Persistent", nullptr);
    return info;
}

// --- Paths ----------------------------------------------------------------------------------------

PropertyTarget ResolvePropertyPath(Persistent& root, std::wstring_view path) {
    // Walks the path one part at a time. For "Font.Style" the first dot is at 4, so "Font" is read
    // as an object and becomes current; start moves to 5, no further dot is found, and the result
    // is that object with its Style entry. Objects on the way are only read, so they may be
    // read-only properties. The target holds plain pointers and is meant for use while those
    // objects live.
    if (path.empty()) throw EPropertyError(L"An empty property name was given.");
    Persistent* current = &root;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find(L'.', start);
        const std::wstring_view part = path.substr(start, dot == std::wstring_view::npos ? std::wstring_view::npos : dot - start);
        const PropertyInfo* info = current->GetClass().FindProperty(part);
        if (!info)
            throw EPropertyError(L"Property path " + Quote(path) + L": the class " + current->GetClass().Name() +
                                 L" has no property " + Quote(part) + L".");
        // The last part is returned whatever its kind; only parts before a dot must be objects.
        if (dot == std::wstring_view::npos) return {current, info};
        if (info->Kind() != PropertyKind::Object)
            throw EPropertyError(L"Property path " + Quote(path) + L": " + Quote(part) + L" is a property of kind " +
                                 std::wstring(PropertyKindName(info->Kind())) + L", not an object.");
        Persistent* next = info->Get(*current).AsObject();
        if (!next) throw EPropertyError(L"Property path " + Quote(path) + L": " + Quote(part) + L" holds no object.");
        current = next;
        start = dot + 1;
    }
}

// For callers that merely probe a path. Every exception, not just EPropertyError, ends in an empty
// target, since one escaping a noexcept function would end the program.
PropertyTarget TryResolvePropertyPath(Persistent& root, std::wstring_view path) noexcept {
    try {
        return ResolvePropertyPath(root, path);
    } catch (...) {
        return {};
    }
}

PropertyValue GetPropertyValue(const Persistent& root, std::wstring_view path) {
    // Reading never changes the object; the path walk is shared with writing.
    const PropertyTarget t = ResolvePropertyPath(const_cast<Persistent&>(root), path);
    return t.Info->Get(*t.Instance);
}

void SetPropertyValue(Persistent& root, std::wstring_view path, const PropertyValue& value) {
    const PropertyTarget t = ResolvePropertyPath(root, path);
    t.Info->Set(*t.Instance, value);
}

PropertyKind GetPropertyKind(const Persistent& root, std::wstring_view path) {
    return ResolvePropertyPath(const_cast<Persistent&>(root), path).Info->Kind();
}

// --- Text forms -----------------------------------------------------------------------------------

namespace {

// Replaces the conversion error with one that names the property and quotes the text as given,
// before trimming.
std::int64_t ParseInteger(std::wstring_view text, const PropertyInfo& info) {
    try {
        return Core::StrToInt64(Core::Trim(text));
    } catch (const Core::EConvertError&) {
        throw EPropertyError(L"Property " + info.Name() + L": " + Quote(text) + L" is not an integer.");
    }
}

}  // namespace

// Only converts; ordinals, colours and masks are checked again by PropertyInfo::Set. An Integer
// property is parsed as 64 bits here, without a 32-bit range check.
PropertyValue PropertyValueFromText(const PropertyInfo& info, std::wstring_view text) {
    switch (info.Kind()) {
    case PropertyKind::Integer:
    case PropertyKind::Int64: return ParseInteger(text, info);
    case PropertyKind::Float: {
        const std::wstring t = Core::Trim(text);
        wchar_t* end = nullptr;
        const double v = t.empty() ? 0 : std::wcstod(t.c_str(), &end);
        // The empty test must come first, as end is still null then. For "12abc" parsing stops at
        // the a, so the text is refused rather than read as 12.
        if (t.empty() || *end != L'\0') throw EPropertyError(L"Property " + info.Name() + L": " + Quote(text) + L" is not a number.");
        return v;
    }
    case PropertyKind::Boolean:
        if (Core::SameText(text, L"True")) return true;
        if (Core::SameText(text, L"False")) return false;
        throw EPropertyError(L"Property " + info.Name() + L": " + Quote(text) + L" is not True or False.");
    // Kept exactly as given: spaces around a string are part of its value.
    case PropertyKind::String: return std::wstring(text);
    case PropertyKind::Color: {
        const std::wstring t = Core::Trim(text);
        // Exactly seven characters select the hexadecimal form; other text is read as an integer
        // in the stored byte order. For #F3E2D1, F3 moves to the low byte, E2 stays and D1 moves
        // up, giving 0x00D1E2F3.
        if (t.size() == 7 && t[0] == L'#') {
            unsigned long rgb = 0;
            wchar_t* end = nullptr;
            rgb = std::wcstoul(t.c_str() + 1, &end, 16);
            if (*end != L'\0') throw EPropertyError(L"Property " + info.Name() + L": " + Quote(text) + L" is not a colour.");
            // #RRGGBB to 0x00BBGGRR.
            return static_cast<std::int64_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        }
        return ParseInteger(t, info);
    }
    case PropertyKind::Enumeration: {
        const int ordinal = info.Enum()->Ordinal(Core::Trim(text));
        if (ordinal < 0)
            throw EPropertyError(L"Property " + info.Name() + L": " + NotAMember(text, *info.Enum()));
        return ordinal;
    }
    case PropertyKind::Set: {
        std::wstring t = Core::Trim(text);
        // The brackets are optional, but are removed only as a pair; a single one stays in the
        // text and makes a member name fail.
        if (t.size() >= 2 && t.front() == L'[' && t.back() == L']') t = t.substr(1, t.size() - 2);
        std::int64_t bits = 0;
        for (const std::wstring& item : Core::Split(t, L',')) {
            const std::wstring name = Core::Trim(item);
            // Skipping empty items lets "[]" give the empty set, 0, and tolerates a trailing
            // comma.
            if (name.empty()) continue;
            const int ordinal = info.Enum()->Ordinal(name);
            if (ordinal < 0)
                throw EPropertyError(L"Property " + info.Name() + L": " + NotAMember(name, *info.Enum()));
            // The 1 must be 64 bits wide, or members from ordinal 31 up would not fit the shift.
            // With members Bold, Italic and Underline, "[Bold, Underline]" gives 1 | 4 = 5; naming
            // a member twice changes nothing.
            bits |= std::int64_t{1} << ordinal;
        }
        return bits;
    }
    case PropertyKind::Object:
    case PropertyKind::Event: break;
    }
    throw EPropertyError(L"Property " + info.Name() + L": a " + std::wstring(PropertyKindName(info.Kind())) +
                         L" property cannot be set from text.");
}

// The counterpart of PropertyValueFromText, except that the texts for objects and events are for
// display and cannot be read back. Colours come out as decimal numbers, not as #RRGGBB.
std::wstring PropertyValueToText(const PropertyInfo& info, const PropertyValue& value) {
    switch (info.Kind()) {
    case PropertyKind::Integer:
    case PropertyKind::Int64:
    case PropertyKind::Color: return std::to_wstring(value.AsInt64());
    case PropertyKind::Float: {
        // to_wstring writes six decimals: 1.5 becomes "1.500000" and is cut to "1.5", while 2
        // becomes "2.000000", then "2." and, after the next line, "2".
        std::wstring t = std::to_wstring(value.AsFloat());
        while (t.size() > 1 && t.back() == L'0') t.pop_back();
        if (!t.empty() && t.back() == L'.') t.pop_back();
        return t;
    }
    case PropertyKind::Boolean: return value.AsBoolean() ? L"True" : L"False";
    case PropertyKind::String: return value.AsString();
    case PropertyKind::Enumeration: return info.Enum()->MemberName(static_cast<int>(value.AsInt64()));
    case PropertyKind::Set: {
        std::wstring t = L"[";
        const std::int64_t bits = value.AsInt64();
        for (int i = 0; i < info.Enum()->Count(); ++i) {
            if (!(bits & (std::int64_t{1} << i))) continue;
            // A length above 1 means that a member already follows the opening bracket, so a comma
            // is due.
            if (t.size() > 1) t += L',';
            t += info.Enum()->MemberName(i);
        }
        return t + L"]";
    }
    case PropertyKind::Object: {
        Persistent* object = value.AsObject();
        // A null reference gives empty text; otherwise the object's published name is used, or its
        // class name if it has none.
        if (!object) return {};
        const PropertyInfo* name = object->GetClass().FindProperty(L"Name");
        return name && name->Kind() == PropertyKind::String ? name->Get(*object).AsString() : object->GetClass().Name();
    }
    case PropertyKind::Event: return value.AsHandler().Empty() ? L"" : L"(handler)";
    }
    return {};
}

std::wstring GetPropertyText(const Persistent& root, std::wstring_view path) {
    const PropertyTarget t = ResolvePropertyPath(const_cast<Persistent&>(root), path);
    return PropertyValueToText(*t.Info, t.Info->Get(*t.Instance));
}

// The path is resolved first because the property's kind decides how the text is parsed. Parse
// errors name the property themselves and arise outside Set, so they are not prefixed twice.
void SetPropertyText(Persistent& root, std::wstring_view path, std::wstring_view text) {
    const PropertyTarget t = ResolvePropertyPath(root, path);
    t.Info->Set(*t.Instance, PropertyValueFromText(*t.Info, text));
}

// The classes need not be related: properties are matched by name and kind, and the rest are
// passed over. Values go through the target's setters one by one, ancestors' properties first, so
// an exception leaves the earlier ones already changed.
void CopyPublishedProperties(const Persistent& source, Persistent& target) {
    const ClassInfo& targetClass = target.GetClass();
    for (const PropertyInfo* from : source.GetClass().Properties()) {
        // Object values are plain pointers, so copying one would make both objects refer to the
        // same sub-object. The contents of sub-objects such as a font are therefore not copied
        // either.
        if (from->Kind() == PropertyKind::Object || from->Kind() == PropertyKind::Event) continue;
        const PropertyInfo* to = targetClass.FindProperty(from->Name());
        if (!to || to->IsReadOnly() || to->Kind() != from->Kind()) continue;
        to->Set(target, from->Get(source));
    }
}

}  // namespace Ui
