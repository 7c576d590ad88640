/*
 * Builds a component tree under an existing root from a JSON document. The text is parsed first,
 * then a Reader walks it depth first, creates each child through a registry of class names and
 * applies its properties in document order. References to other components are queued and resolved
 * once the whole tree exists. All components stay in the loading state until then, and only a
 * successful read goes on to call Loaded. Errors found in the document surface as ELayoutError,
 * with the place in the layout named in the message.
 */
#include "Ui.Layout.h"
#include "Core.Resources.h"
#include "Core.Strings.h"
#include "Ui.Controls.h"
#include "Ui.RichEdit.h"
#include "Ui.Timers.h"
#include <nlohmann/json.hpp>
#include <limits>
#include <map>
#include <vector>

namespace Ui {

namespace {

using Json = nlohmann::ordered_json;

struct Registration {
    // Only the pointer is kept, so the ClassInfo must outlive the registry; the built-in entries
    // point to what each class's StaticClass returns.
    const ClassInfo* Info;
    ComponentFactory Factory;
};

std::map<std::wstring, Registration>& Registry() {
    // Filled on the first call, so classes can be registered at any time, even during static
    // initialisation. Keys are lower case because the functions below lower the name before they
    // search.
    static std::map<std::wstring, Registration> registry = [] {
        std::map<std::wstring, Registration> r;
        r[L"panel"] = {&Panel::StaticClass(), [](Component* o) -> Component* { return new Panel(o); }};
        r[L"timer"] = {&Timer::StaticClass(), [](Component* o) -> Component* { return new Timer(o); }};
        r[L"richedit"] = {&RichEdit::StaticClass(), [](Component* o) -> Component* { return new RichEdit(o); }};
        return r;
    }();
    return registry;
}

std::wstring Quote(std::wstring_view text) { return L"'" + std::wstring(text) + L"'"; }

std::wstring Describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return L"null";
    case Json::value_t::boolean: return L"a Boolean";
    case Json::value_t::string: return L"a string";
    case Json::value_t::array: return L"a list";
    case Json::value_t::object: return L"an object";
    case Json::value_t::number_float: return L"a fractional number";
    // Signed and unsigned whole numbers both end up here, since the difference means nothing to
    // the writer of a layout.
    default: return L"a number";
    }
}

class Reader {
public:
    Reader(Component& root, std::wstring_view source) : FRoot(root), FSource(source) {}

    void Read(const Json& document) {
        if (!document.is_object()) Fail(L"the layout must be a JSON object.");
        FRoot.BeginLoading();
        // The root takes position 0, which is why the loop that calls Loaded starts at 1. Each
        // created component is added before its own children are read, so a container comes before
        // its contents.
        FLoaded.push_back(&FRoot);
        try {
            if (auto it = document.find("class"); it != document.end()) {
                const std::wstring name = Text(*it, L"class");
                bool fits = false;
                // Walks up the base classes, so a layout written for a base class can also be
                // loaded into a derived one.
                for (const ClassInfo* c = &FRoot.GetClass(); c; c = c->Parent())
                    if (Core::SameText(c->Name(), name)) fits = true;
                if (!fits) Fail(L"the layout is for the class " + name + L", not for " + FRoot.GetClass().Name() + L".");
            }
            ReadObject(FRoot, document, nullptr);
            // References wait until here because a property may name a component that appears
            // later in the document.
            for (const Fixup& f : FFixups) Resolve(f);
        } catch (...) {
            // Each BeginLoading needs its EndLoading on failure too. Loaded is not called in that
            // case, and the components created so far are not deleted here.
            for (Component* c : FLoaded) c->EndLoading();
            throw;
        }
        for (Component* c : FLoaded) c->EndLoading();
        // Children first, the root last: its alignment then sees the final sizes.
        for (size_t i = 1; i < FLoaded.size(); ++i) FLoaded[i]->Loaded();
        FRoot.Loaded();
    }

private:
    // A reference whose target may not exist yet. Target is the name to look for, and Path is the
    // full property path for the message should the lookup fail.
    struct Fixup {
        Component* Owner;      // the component whose property it is (for messages)
        Persistent* Instance;  // the object holding the property
        const PropertyInfo* Info;
        std::wstring Target;
        std::wstring Path;
    };

    // Puts the place in front of the message. For source main, a component box of a class named
    // Panel and the path Font.Size, it gives "Layout main, box (Panel), property 'Font.Size': "
    // and then the text. The component and property parts are left out when they are not passed.
    [[noreturn]] void Fail(const std::wstring& what, Component* component = nullptr, std::wstring_view property = {}) const {
        std::wstring text = L"Layout " + FSource;
        if (component) text += L", " + (component->Name().empty() ? std::wstring(L"(unnamed)") : component->Name()) + L" (" +
                               component->GetClass().Name() + L")";
        if (!property.empty()) text += L", property " + Quote(property);
        throw ELayoutError(text + L": " + what);
    }

    std::wstring Text(const Json& value, std::wstring_view key, Component* component = nullptr) const {
        if (!value.is_string()) Fail(Quote(key) + L" must be a string, not " + Describe(value) + L".", component);
        return Core::FromUtf8(value.get_ref<const std::string&>());
    }

    void ReadObject(Component& component, const Json& object, Control* parent) {
        // All keys are checked before anything is applied, so a misspelt entry is reported instead
        // of being silently ignored.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            if (key != "class" && key != "name" && key != "properties" && key != "children")
                Fail(L"unknown entry " + Quote(Core::FromUtf8(key)) + L" (class, name, properties, children are known).", &component);
        }
        // The name is set before properties and children, so that their error messages can already
        // show it.
        if (auto it = object.find("name"); it != object.end()) {
            const std::wstring name = Text(*it, L"name", &component);
            try {
                component.SetName(name);
            } catch (const Core::Exception& e) {
                Fail(e.Message(), &component);
            }
        }
        // The root arrives with a null parent and keeps whatever parent it has. A component that
        // is not a Control gets no parent either.
        if (parent) {
            if (auto* control = dynamic_cast<Control*>(&component)) control->SetParent(parent);
        }
        if (auto it = object.find("properties"); it != object.end()) {
            if (!it->is_object()) Fail(L"'properties' must be an object.", &component);
            ApplyProperties(component, component, *it, L"");
        }
        if (auto it = object.find("children"); it != object.end()) {
            if (!it->is_array()) Fail(L"'children' must be a list.", &component);
            // Null when this component is not a Control. Its children are then still created, but
            // no parent is set for them.
            auto* container = dynamic_cast<Control*>(&component);
            for (const Json& child : *it) {
                if (!child.is_object()) Fail(L"every child must be an object.", &component);
                auto classEntry = child.find("class");
                if (classEntry == child.end()) Fail(L"a child has no 'class'.", &component);
                const std::wstring className = Text(*classEntry, L"class", &component);
                Component* created = nullptr;
                try {
                    // The root is passed as owner at every depth; nesting in the document decides
                    // only the parent.
                    created = CreateComponent(className, &FRoot);
                } catch (const ELayoutError& e) {
                    // The child does not exist yet, so the message is placed at its container and
                    // the child's name, when it has one, is added at the end.
                    Fail(e.Message() + (child.contains("name") && child["name"].is_string()
                                            ? L" (for " + Core::FromUtf8(child["name"].get_ref<const std::string&>()) + L")"
                                            : std::wstring()),
                         &component);
                }
                // Loading starts before the component joins the list, so the EndLoading calls in
                // Read match exactly the components that began.
                created->BeginLoading();
                FLoaded.push_back(created);
                ReadObject(*created, child, container);
            }
        }
    }

    // The owner is the component named in messages, while target is the object whose properties
    // are set. They differ inside a nested object: under Font, the key Size is looked up in the
    // font and reported with prefix "Font." as Font.Size.
    void ApplyProperties(Component& owner, Persistent& target, const Json& properties, const std::wstring& prefix) {
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const std::wstring name = Core::FromUtf8(it.key());
            const std::wstring path = prefix + name;
            PropertyTarget t;
            try {
                t = ResolvePropertyPath(target, name);
            } catch (const EPropertyError& e) {
                Fail(L"unknown property: " + e.Message(), &owner, path);
            }
            ApplyValue(owner, t, it.value(), path);
        }
    }

    // Each kind returns once the value is set. A JSON type that does not fit breaks out of the
    // switch and reaches the common message at the end.
    void ApplyValue(Component& owner, const PropertyTarget& t, const Json& value, const std::wstring& path) {
        const PropertyInfo& info = *t.Info;
        try {
            switch (info.Kind()) {
            case PropertyKind::Object:
                if (info.IsReference()) {
                    // Null needs no lookup, so the reference is cleared at once; a name goes into
                    // the queue for Resolve.
                    if (value.is_null()) info.Set(*t.Instance, PropertyValue(static_cast<Persistent*>(nullptr)));
                    else FFixups.push_back({&owner, t.Instance, &info, Text(value, path, &owner), path});
                    return;
                }
                if (!value.is_object()) Fail(L"an object with the properties of " + info.ObjectClass()->Name() + L" is expected, not " +
                                                 Describe(value) + L".",
                                             &owner, path);
                {
                    // The object already held by the property is changed in place and not
                    // replaced, so the document needs to list only what differs from its present
                    // values.
                    Persistent* sub = info.Get(*t.Instance).AsObject();
                    if (!sub) Fail(L"the property holds no object.", &owner, path);
                    ApplyProperties(owner, *sub, value, path + L".");
                }
                return;
            case PropertyKind::Event: {
                if (value.is_null()) {
                    info.Set(*t.Instance, PropertyValue(Handler()));
                    return;
                }
                const std::wstring handler = Text(value, path, &owner);
                // Handlers are looked up in the root's class and bound to the root object,
                // whichever component raises the event.
                const MethodInfo* method = FRoot.GetClass().FindMethod(handler);
                if (!method) Fail(L"the class " + FRoot.GetClass().Name() + L" has no handler " + Quote(handler) + L".", &owner, path);
                // The types must be equal before binding, so a handler with other parameters is
                // refused while the layout loads and not when the event fires.
                if (method->Type() != info.EventType())
                    Fail(L"the handler " + Quote(handler) + L" does not have the parameters of this event.", &owner, path);
                info.Set(*t.Instance, PropertyValue(method->Bind(FRoot)));
                return;
            }
            case PropertyKind::Integer:
            case PropertyKind::Int64:
                if (value.is_number_integer()) {
                    // Non-negative numbers are parsed as unsigned 64-bit values. Without this test
                    // 9223372036854775808, one above the largest signed value, would turn negative
                    // in the conversion below.
                    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        Fail(L"the number is too large.", &owner, path);
                    info.Set(*t.Instance, PropertyValue(value.get<std::int64_t>()));
                    return;
                }
                break;
            case PropertyKind::Float:
                // Whole numbers are accepted too, so 3 is stored as 3.0. The reverse does not
                // hold: 3.0 is refused for an integer property.
                if (value.is_number()) {
                    info.Set(*t.Instance, PropertyValue(value.get<double>()));
                    return;
                }
                break;
            case PropertyKind::Boolean:
                if (value.is_boolean()) {
                    info.Set(*t.Instance, PropertyValue(value.get<bool>()));
                    return;
                }
                break;
            case PropertyKind::String:
                if (value.is_string()) {
                    info.Set(*t.Instance, PropertyValue(Core::FromUtf8(value.get_ref<const std::string&>())));
                    return;
                }
                break;
            case PropertyKind::Color:
                // A colour may be written as a plain number or as text, which
                // PropertyValueFromText interprets.
                if (value.is_number_integer()) {
                    info.Set(*t.Instance, PropertyValue(value.get<std::int64_t>()));
                    return;
                }
                if (value.is_string()) {
                    info.Set(*t.Instance, PropertyValueFromText(info, Core::FromUtf8(value.get_ref<const std::string&>())));
                    return;
                }
                break;
            case PropertyKind::Enumeration:
                if (value.is_string()) {
                    info.Set(*t.Instance, PropertyValueFromText(info, Core::FromUtf8(value.get_ref<const std::string&>())));
                    return;
                }
                break;
            case PropertyKind::Set:
                if (value.is_array()) {
                    std::wstring names;
                    // Joins the list into the text form of a set: ["Bold", "Italic"] becomes
                    // "Bold,Italic". An item that is not a string fails in Text.
                    for (const Json& item : value) names += (names.empty() ? L"" : L",") + Text(item, path, &owner);
                    info.Set(*t.Instance, PropertyValueFromText(info, names));
                    return;
                }
                break;
            }
        } catch (const ELayoutError&) {
            // These errors come from Fail, directly or through a nested object, and already carry
            // their place, so they must not be wrapped again.
            throw;
        } catch (const Core::Exception& e) {
            // Setters and text conversions know nothing of the layout, so their errors get the
            // component and the property path here.
            Fail(e.Message(), &owner, path);
        }
        Fail(L"a value of kind " + std::wstring(PropertyKindName(info.Kind())) + L" is expected, not " + Describe(value) + L".", &owner, path);
    }

    void Resolve(const Fixup& f) {
        // The root is compared by name separately, so a property can also refer to the root
        // itself.
        Component* target = Core::SameText(f.Target, FRoot.Name()) ? &FRoot : FRoot.FindComponent(f.Target);
        if (!target) Fail(L"there is no component named " + Quote(f.Target) + L".", f.Owner, f.Path);
        try {
            f.Info->Set(*f.Instance, PropertyValue(static_cast<Persistent*>(target)));
        } catch (const Core::Exception& e) {
            Fail(e.Message(), f.Owner, f.Path);
        }
    }

    Component& FRoot;
    std::wstring FSource;
    std::vector<Component*> FLoaded;
    std::vector<Fixup> FFixups;
};

}  // namespace

void RegisterClass(const ClassInfo& info, ComponentFactory factory) {
    // A second registration under the same name, in any mix of upper and lower case ASCII letters,
    // replaces the first, the built-in entries included.
    Registry()[Core::AsciiLower(info.Name())] = {&info, std::move(factory)};
}

const ClassInfo* FindClass(std::wstring_view name) {
    auto it = Registry().find(Core::AsciiLower(name));
    // An unknown name gives null here, whereas CreateComponent throws for it.
    return it == Registry().end() ? nullptr : it->second.Info;
}

Component* CreateComponent(std::wstring_view className, Component* owner) {
    auto it = Registry().find(Core::AsciiLower(className));
    if (it == Registry().end()) throw ELayoutError(L"the class " + Quote(className) + L" is not registered.");
    return it->second.Factory(owner);
}

void LoadLayout(Component& root, std::string_view json, std::wstring_view source) {
    Json document;
    try {
        // Parsing is finished before the Reader starts, so a syntax error leaves the root
        // untouched.
        document = Json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw ELayoutError(L"Layout " + std::wstring(source) + L": not valid JSON: " + Core::FromUtf8(e.what()));
    }
    Reader(root, source).Read(document);
}

void LoadLayoutResource(Component& root, const std::wstring& resourceName) {
    // The resource name also serves as the source shown in error messages.
    LoadLayout(root, Core::ResourceBytes(resourceName), resourceName);
}

}  // namespace Ui
