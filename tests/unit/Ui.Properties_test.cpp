/*
 * Checks reading and writing of object properties by name through the tables that classes publish.
 * Gadget, Frame and Inner are small classes made for this: Gadget publishes properties of many
 * kinds and holds a Frame, which holds an Inner, so dotted paths have two levels to cross.
 * BigGadget redefines an inherited property. The tests write through the table and check the
 * result with the plain accessors, or the other way round, and ErrorOf turns expected exceptions
 * into text that can be searched. The last test covers the small callable type that holds the
 * accessors.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Components.h"
#include "Ui.Controls.h"
#include "Ui.Properties.h"
#include <string>
#include <vector>

namespace {

enum class Shape { Round, Square, Star };
// The unused parameter only selects this overload by type. The names are listed in the order of
// the enumerators, so a name's index is its value: Star is 2.
const Ui::EnumInfo& EnumInfoOf(Shape) {
    static const Ui::EnumInfo info(L"Shape", {L"Round", L"Square", L"Star"});
    return info;
}

// Two levels of sub-objects: Gadget.Frame.Inner.Depth.
class Inner : public Ui::Persistent {
public:
    static const Ui::ClassInfo& StaticClass() {
        // A function-local static is built once on first use, which avoids depending on the
        // initialization order of other globals and gives the class one fixed address to compare.
        static const Ui::ClassInfo info =
            Ui::ClassBuilder<Inner>(L"Inner", &Persistent::StaticClass()).Integer(L"Depth", &Inner::Depth, &Inner::SetDepth).Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int Depth() const { return FDepth; }
    void SetDepth(int v) { FDepth = v; }

private:
    int FDepth = 0;
};

class Frame : public Ui::Persistent {
public:
    static const Ui::ClassInfo& StaticClass() {
        // Both Object entries have a getter but no setter: the object itself cannot be replaced,
        // only reached so that its own properties can be written.
        static const Ui::ClassInfo info = Ui::ClassBuilder<Frame>(L"Frame", &Persistent::StaticClass())
                                              .Integer(L"Width", &Frame::Width, &Frame::SetWidth)
                                              .Object(L"Inner", &Frame::InnerObject)
                                              .Object(L"Missing", &Frame::MissingObject)
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    // Hands out the address of a member, so the pointer is valid only as long as this Frame and
    // must not be deleted.
    Inner* InnerObject() { return &FInner; }
    // Publishes a property whose object is absent, so that a path through it, such as
    // Frame.Missing.Depth, fails while being resolved although the name is known.
    Inner* MissingObject() { return nullptr; }

private:
    // Starts at 1 rather than 0 so that the copy test can tell an untouched Width from one that
    // was overwritten.
    int FWidth = 1;
    Inner FInner;
};

class Gadget : public Ui::Component {
public:
    explicit Gadget(Ui::Component* owner = nullptr) : Component(owner) {}
    static const Ui::ClassInfo& StaticClass() {
        // The order of these entries is the order in which the properties are listed, after the
        // inherited Name and Tag, so adding or moving one changes what the enumeration test
        // expects. Text and Version share a getter; leaving out the setter is what makes Version
        // read-only. Frame is an owned object, while Partner is a reference that can be set to
        // another object.
        static const Ui::ClassInfo info =
            Ui::ClassBuilder<Gadget>(L"Gadget", &Component::StaticClass())
                .Integer(L"Count", &Gadget::Count, &Gadget::SetCount)
                .Int64(L"Big", &Gadget::Big, &Gadget::SetBig)
                .Float(L"Duration", &Gadget::Duration, &Gadget::SetDuration)
                .Boolean(L"Active", &Gadget::Active, &Gadget::SetActive)
                .String(L"Text", &Gadget::Text, &Gadget::SetText)
                .String(L"Version", &Gadget::Text)  // read-only
                .Color(L"Color", &Gadget::Color, &Gadget::SetColor)
                .Enumeration(L"Shape", &Gadget::GetShape, &Gadget::SetShape)
                .Set(L"Keys", &Gadget::Keys, &Gadget::SetKeys)
                .Object(L"Frame", &Gadget::FrameObject)
                .Reference(L"Partner", &Gadget::Partner, &Gadget::SetPartner)
                .Event(L"OnChange", &Gadget::OnChange)
                .Event(L"OnKey", &Gadget::OnKey)
                .Method(L"Changed", &Gadget::Changed)
                .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    int Count() const { return FCount; }
    // Counting the calls lets a test prove that a write by name went through this setter and not
    // straight to the field.
    void SetCount(int v) {
        FCount = v;
        ++SetterCalls;
    }
    std::int64_t Big() const { return FBig; }
    void SetBig(std::int64_t v) { FBig = v; }
    double Duration() const { return FDuration; }
    void SetDuration(double v) { FDuration = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    const std::wstring& Text() const { return FText; }
    void SetText(const std::wstring& v) { FText = v; }
    Ui::TColor Color() const { return FColor; }
    void SetColor(Ui::TColor v) { FColor = v; }
    Shape GetShape() const { return FShape; }
    void SetShape(Shape v) { FShape = v; }
    Ui::EnumSet<Shape> Keys() const { return FKeys; }
    void SetKeys(Ui::EnumSet<Shape> v) { FKeys = v; }
    Frame* FrameObject() { return &FFrame; }
    Gadget* Partner() const { return FPartner; }
    // Stores a plain pointer without taking ownership, so the partner must outlive its use here.
    void SetPartner(Gadget* v) { FPartner = v; }
    // Records the sender in the instance the method was bound to, which shows whose method an
    // event called.
    void Changed(Ui::Component* sender) { ChangedBy = sender; }

    // An event is identified by its exact std::function type. OnKey has an extra int& parameter,
    // so a handler made for OnChange does not fit it and is refused.
    std::function<void(Ui::Component*)> OnChange;
    std::function<void(Ui::Component*, int&)> OnKey;
    int SetterCalls = 0;
    Ui::Component* ChangedBy = nullptr;

private:
    int FCount = 0;
    std::int64_t FBig = 0;
    double FDuration = 2.0;
    bool FActive = false;
    std::wstring FText;
    Ui::TColor FColor = 0;
    Shape FShape = Shape::Round;
    Ui::EnumSet<Shape> FKeys;
    Frame FFrame;
    Gadget* FPartner = nullptr;
};

// A derived class that publishes "Count" again with another meaning.
class BigGadget : public Gadget {
public:
    static const Ui::ClassInfo& StaticClass() {
        // Count is published again through lambdas that scale by ten: writing 50 stores 5, and
        // reading gives 50 again. The integer division drops the last digit, so 57 would store 5
        // and read back as 50. Extra has a getter only.
        static const Ui::ClassInfo info =
            Ui::ClassBuilder<BigGadget>(L"BigGadget", &Gadget::StaticClass())
                .Integer(L"Count", [](const BigGadget& g) { return g.Count() * 10; }, [](BigGadget& g, int v) { g.SetCount(v / 10); })
                .Integer(L"Extra", [](const BigGadget&) { return 7; })
                .Build();
        return info;
    }
    // Makes a BigGadget report its own table even through a base reference; without it, Gadget's
    // version of Count would be used.
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

std::vector<std::wstring> Names(const std::vector<const Ui::PropertyInfo*>& list) {
    std::vector<std::wstring> names;
    for (auto* p : list) names.push_back(p->Name());
    return names;
}

// Returns the message so that several fragments can be searched in it. If nothing is thrown, the
// fixed text matches none of the expected fragments and the caller's check fails. Exceptions not
// derived from Core::Exception pass through and fail the test.
std::wstring ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Core::Exception& e) {
        return e.Message();
    }
    return L"(no error)";
}

}  // namespace

TEST(UiProperties, EnumeratesInheritedPropertiesBaseFirstWithTheirKinds) {
    Gadget g;
    const auto list = g.GetClass().Properties();
    // Name and Tag come from the base class and therefore lead the list; the rest follows in the
    // order of Gadget's table, events included.
    const std::vector<std::wstring> expected{L"Name",  L"Tag",   L"Count",   L"Big",   L"Duration", L"Active",  L"Text",
                                             L"Version", L"Color", L"Shape", L"Keys", L"Frame", L"Partner", L"OnChange", L"OnKey"};
    EXPECT_EQ(Names(list), expected);
    struct Case {
        const wchar_t* Name;
        Ui::PropertyKind Kind;
        bool ReadOnly;
    };
    // Frame and Partner have the same kind and differ only in being writable. The last entry is a
    // path, for which the kind and the read-only flag are those of the final property, Depth,
    // although Frame and Inner on the way are read-only.
    for (const Case& c : std::vector<Case>{{L"Name", Ui::PropertyKind::String, false},
                                           {L"Tag", Ui::PropertyKind::Int64, false},
                                           {L"Count", Ui::PropertyKind::Integer, false},
                                           {L"Duration", Ui::PropertyKind::Float, false},
                                           {L"Active", Ui::PropertyKind::Boolean, false},
                                           {L"Version", Ui::PropertyKind::String, true},
                                           {L"Color", Ui::PropertyKind::Color, false},
                                           {L"Shape", Ui::PropertyKind::Enumeration, false},
                                           {L"Keys", Ui::PropertyKind::Set, false},
                                           {L"Frame", Ui::PropertyKind::Object, true},
                                           {L"Partner", Ui::PropertyKind::Object, false},
                                           {L"OnChange", Ui::PropertyKind::Event, false},
                                           {L"Frame.Inner.Depth", Ui::PropertyKind::Integer, false}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Ui::GetPropertyKind(g, c.Name), c.Kind);
        EXPECT_EQ(Ui::ResolvePropertyPath(g, c.Name).Info->IsReadOnly(), c.ReadOnly);
    }
    EXPECT_EQ(g.GetClass().Property(L"Shape").Enum()->Name(), L"Shape");
    // The class is known from the table itself, without asking an instance for its object.
    EXPECT_EQ(g.GetClass().Property(L"Frame").ObjectClass(), &Frame::StaticClass());
    EXPECT_TRUE(g.GetClass().Property(L"Partner").IsReference());
    EXPECT_FALSE(g.GetClass().Property(L"Frame").IsReference());
}

TEST(UiProperties, WritesByNameGoThroughTheSetters) {
    Gadget g;
    Ui::SetPropertyValue(g, L"count", 42);  // names ignore case
    EXPECT_EQ(g.Count(), 42);
    // Exactly one call: the write neither bypasses the setter nor runs it twice.
    EXPECT_EQ(g.SetterCalls, 1);
    // 1 << 40 does not fit into 32 bits, so a value narrowed on the way would come out as 0. The
    // std::int64_t is needed before the shift for the same reason.
    Ui::SetPropertyValue(g, L"Big", std::int64_t{1} << 40);
    Ui::SetPropertyValue(g, L"Duration", 3);  // an integer is a fine float
    Ui::SetPropertyValue(g, L"Active", true);
    Ui::SetPropertyValue(g, L"Text", L"hello");
    Ui::SetPropertyValue(g, L"Shape", L"star");
    // Each bit stands for the enumerator with that value: 0b101 has bits 0 and 2 set, which are
    // Round and Star.
    Ui::SetPropertyValue(g, L"Keys", Ui::PropertyValue(std::int64_t{0b101}));
    EXPECT_EQ(g.Big(), std::int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(g.Duration(), 3.0);
    EXPECT_TRUE(g.Active());
    EXPECT_EQ(g.Text(), L"hello");
    EXPECT_EQ(g.GetShape(), Shape::Star);
    EXPECT_EQ(g.Keys(), (Ui::EnumSet<Shape>{Shape::Round, Shape::Star}));

    EXPECT_EQ(Ui::GetPropertyValue(g, L"Count").AsInteger(), 42);
    // An enumeration reads back as its number, Star = 2, even though it was written as a name.
    EXPECT_EQ(Ui::GetPropertyValue(g, L"Shape").AsInt64(), 2);
    // Version has no value of its own; it shows the text that was written through Text.
    EXPECT_EQ(Ui::GetPropertyValue(g, L"Version").AsString(), L"hello");
    // Reading an object property gives the object's own address, not a copy, so changes through it
    // reach the gadget.
    EXPECT_EQ(Ui::GetPropertyValue(g, L"Frame").AsObject(), g.FrameObject());
}

TEST(UiProperties, DottedPathsReachNestedObjects) {
    Gadget g;
    // The path is followed from object to object and only the last name is written. The checks
    // with the plain accessors show that the gadget's own Frame and Inner were changed.
    Ui::SetPropertyValue(g, L"Frame.Width", 12);
    Ui::SetPropertyValue(g, L"Frame.Inner.Depth", 3);
    EXPECT_EQ(g.FrameObject()->Width(), 12);
    EXPECT_EQ(g.FrameObject()->InnerObject()->Depth(), 3);
    EXPECT_EQ(Ui::GetPropertyValue(g, L"Frame.Inner.Depth").AsInteger(), 3);

    // The same path on a real control: the animation engine drives "Margins.Left" this way.
    Ui::Control control(nullptr);
    Ui::SetPropertyValue(control, L"Margins.Left", 9);
    EXPECT_EQ(control.Margins().Left(), 9);
    Ui::SetPropertyValue(control, L"Left", 30);
    EXPECT_EQ(control.Left(), 30);
}

TEST(UiProperties, ColoursTakeTheirUnsignedSpellingAndText) {
    Gadget g;
    // As a 64-bit number this is 4278190095, above the largest int, 2147483647. It is accepted
    // anyway and keeps its 32 bits, which read as -16777201 when signed.
    Ui::SetPropertyValue(g, L"Color", std::int64_t{0xFF00000F});  // a system colour
    EXPECT_EQ(g.Color(), static_cast<Ui::TColor>(0xFF00000F));
    EXPECT_LT(g.Color(), 0);
    // The text has red first and the stored value has blue first, so the bytes swap places: 00 78
    // D4 becomes 0xD47800.
    Ui::SetPropertyText(g, L"Color", L"#0078D4");
    EXPECT_EQ(g.Color(), 0xD47800);  // 0x00BBGGRR
    // Reading gives the decimal number 13924352 and not the # form, so this spelling does not
    // round-trip.
    EXPECT_EQ(Ui::GetPropertyText(g, L"Color"), std::to_wstring(0xD47800));
}

TEST(UiProperties, TextFormsRoundTrip) {
    Gadget g;
    struct Case {
        const wchar_t* Path;
        const wchar_t* Text;
    };
    // The texts must already be in the form the reader produces, for example "True" with a capital
    // and a set without spaces, as the comparison is exact. 9000000000 needs more than 32 bits,
    // and 0.5 is exact in binary. The empty set comes after a filled one on the same object, so it
    // also shows that writing [] clears the previous members.
    for (const Case& c : std::vector<Case>{{L"Count", L"-17"},
                                           {L"Big", L"9000000000"},
                                           {L"Duration", L"0.5"},
                                           {L"Active", L"True"},
                                           {L"Text", L"a b"},
                                           {L"Shape", L"Square"},
                                           {L"Keys", L"[Round,Star]"},
                                           {L"Keys", L"[]"},
                                           {L"Frame.Inner.Depth", L"8"}}) {
        SCOPED_TRACE(c.Path);
        Ui::SetPropertyText(g, c.Path, c.Text);
        EXPECT_EQ(Ui::GetPropertyText(g, c.Path), c.Text);
    }
}

TEST(UiProperties, BadNamesKindsAndValuesAreClearErrors) {
    Gadget g;
    struct Case {
        std::function<void()> Action;
        std::vector<std::wstring> Mentions;
    };
    // The cases cover unknown names, paths through something that is no object or is null,
    // read-only properties, wrong types and values out of range. The limits are chosen just past
    // the edge: 3 is the first number after Star = 2, and 8 is the first bit after the three that
    // Shape uses. A count of 1 << 33 is a valid integer but too large for an int.
    const std::vector<Case> cases{
        {[&] { Ui::SetPropertyValue(g, L"Lenght", 1); }, {L"Gadget", L"'Lenght'"}},
        {[&] { Ui::SetPropertyValue(g, L"Frame.Inner.Deep", 1); }, {L"Inner", L"'Deep'", L"Frame.Inner.Deep"}},
        {[&] { Ui::SetPropertyValue(g, L"Count.Value", 1); }, {L"'Count'", L"not an object"}},
        {[&] { Ui::SetPropertyValue(g, L"Frame.Missing.Depth", 1); }, {L"'Missing'", L"no object"}},
        {[&] { Ui::SetPropertyValue(g, L"Version", L"x"); }, {L"Version", L"read-only"}},
        {[&] { Ui::SetPropertyValue(g, L"Count", L"12"); }, {L"Count", L"integer"}},
        {[&] { Ui::SetPropertyValue(g, L"Count", std::int64_t{1} << 33); }, {L"Count", L"32-bit"}},
        {[&] { Ui::SetPropertyValue(g, L"Shape", L"Triangle"); }, {L"'Triangle'", L"Shape", L"Round, Square, Star"}},
        {[&] { Ui::SetPropertyValue(g, L"Shape", 3); }, {L"3", L"Shape"}},
        {[&] { Ui::SetPropertyValue(g, L"Keys", std::int64_t{8}); }, {L"Keys", L"outside"}},
        {[&] { Ui::SetPropertyText(g, L"Active", L"yes"); }, {L"'yes'", L"True or False"}},
        {[&] { Ui::SetPropertyValue(g, L"Partner", static_cast<Ui::Persistent*>(g.FrameObject())); }, {L"Frame", L"Gadget expected"}},
        {[&] { Ui::SetPropertyValue(g, L"", 1); }, {L"empty"}},
    };
    // All cases act on the same gadget, so the checks after the loop can show that none of the
    // refused writes changed Count or Shape.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::wstring message = ErrorOf(cases[i].Action);
        for (const std::wstring& m : cases[i].Mentions) EXPECT_NE(message.find(m), std::wstring::npos) << Core::ToUtf8(message);
    }
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.GetShape(), Shape::Round);
    // The Try variant reports an unknown name through a null Info instead of an exception, for
    // callers that only want to know whether a path exists.
    EXPECT_FALSE(Ui::TryResolvePropertyPath(g, L"Frame.Nothing").Info);
    EXPECT_TRUE(Ui::TryResolvePropertyPath(g, L"Frame.Width").Info);
}

TEST(UiProperties, EventsTakeHandlersOfTheirExactTypeAndMethodsBindByName) {
    Gadget g, other;
    // The reference points into Gadget's static table, so it stays valid independently of g.
    const Ui::PropertyInfo& onChange = g.GetClass().Property(L"OnChange");
    EXPECT_EQ(onChange.EventType(), std::type_index(typeid(std::function<void(Ui::Component*)>)));

    // Method names ignore case like property names. A method that is not found gives null, hence
    // the ASSERT before it is used.
    const Ui::MethodInfo* method = g.GetClass().FindMethod(L"changed");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->Type(), onChange.EventType());
    Ui::SetPropertyValue(g, L"OnChange", method->Bind(other));  // bound to another instance
    ASSERT_TRUE(g.OnChange);
    g.OnChange(&g);
    // The sender argument is g, but the method ran on other: binding fixes the instance, not the
    // object that raises the event.
    EXPECT_EQ(other.ChangedBy, &g);
    EXPECT_EQ(g.ChangedBy, nullptr);
    EXPECT_FALSE(Ui::GetPropertyValue(g, L"OnChange").AsHandler().Empty());

    // A handler of another signature does not fit.
    const std::wstring message = ErrorOf([&] { Ui::SetPropertyValue(g, L"OnKey", method->Bind(other)); });
    EXPECT_NE(message.find(L"OnKey"), std::wstring::npos);
    // The refused handler must leave the event empty rather than half assigned.
    EXPECT_FALSE(g.OnKey);

    int seen = 0;
    // The lambda is wrapped in a std::function first, because a lambda has a type of its own and
    // the handler has to carry the event's exact type. The int& must survive the wrapping as well:
    // the handler sees 5, and its 0 arrives back in key.
    Ui::SetPropertyValue(g, L"OnKey", Ui::Handler(std::function<void(Ui::Component*, int&)>([&](Ui::Component*, int& key) { seen = key; key = 0; })));
    int key = 5;
    g.OnKey(&g, key);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(key, 0);
    // An empty value is how an event is cleared by name.
    Ui::SetPropertyValue(g, L"OnKey", Ui::PropertyValue());
    EXPECT_FALSE(g.OnKey);
}

TEST(UiProperties, ReferencesTakeObjectsOfTheirClass) {
    Gadget g, partner;
    BigGadget big;
    // The value carries a Persistent pointer, so whether the object is a Gadget can only be
    // decided from its class when the property is written.
    Ui::SetPropertyValue(g, L"Partner", static_cast<Ui::Persistent*>(&partner));
    EXPECT_EQ(g.Partner(), &partner);
    Ui::SetPropertyValue(g, L"Partner", static_cast<Ui::Persistent*>(&big));  // a derived class fits
    EXPECT_EQ(g.Partner(), &big);
    // Null is accepted for a reference and clears it.
    Ui::SetPropertyValue(g, L"Partner", static_cast<Ui::Persistent*>(nullptr));
    EXPECT_EQ(g.Partner(), nullptr);
}

TEST(UiProperties, DerivedClassesReplaceInheritedPropertiesOfTheSameName) {
    BigGadget g;
    const auto names = Names(g.GetClass().Properties());
    // The inherited Count is replaced, not hidden behind a second entry, so code that walks the
    // list handles it once.
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Count"), 1);
    EXPECT_EQ(names.back(), L"Extra");
    Ui::SetPropertyValue(g, L"Count", 50);
    // The plain accessor shows the stored 5, while the published property below shows 5 * 10 = 50;
    // both are correct for their own meaning of Count.
    EXPECT_EQ(g.Count(), 5);
    EXPECT_EQ(Ui::GetPropertyValue(g, L"Count").AsInteger(), 50);
    EXPECT_TRUE(g.GetClass().InheritsFrom(Gadget::StaticClass()));
    EXPECT_FALSE(Gadget::StaticClass().InheritsFrom(BigGadget::StaticClass()));
    EXPECT_NE(ErrorOf([&] { Ui::SetPropertyValue(g, L"Extra", 1); }).find(L"read-only"), std::wstring::npos);
}

TEST(UiProperties, CopyPublishedPropertiesAssignsByMatchingNamesAndKinds) {
    Gadget from, to;
    from.SetCount(3);
    from.SetText(L"copied");
    from.SetShape(Shape::Square);
    from.SetName(L"Source");
    from.FrameObject()->SetWidth(99);
    // Set on purpose, so that the empty event in the copy shows that events are skipped rather
    // than that there was nothing to copy.
    from.OnChange = [](Ui::Component*) {};
    Ui::CopyPublishedProperties(from, to);
    EXPECT_EQ(to.Count(), 3);
    EXPECT_EQ(to.Text(), L"copied");
    EXPECT_EQ(to.GetShape(), Shape::Square);
    // Name is a published string like the others, so it is copied too, and both gadgets then carry
    // the same name.
    EXPECT_EQ(to.Name(), L"Source");
    EXPECT_EQ(to.FrameObject()->Width(), 1);  // objects are not copied
    EXPECT_FALSE(to.OnChange);                 // nor events

    // Between classes: only what both publish.
    Frame frame;
    frame.SetWidth(4);
    Inner inner;
    Ui::CopyPublishedProperties(frame, inner);
    // Frame publishes Width, Inner and Missing, and Inner only Depth. With no name in common
    // nothing is assigned, and the differing tables are not an error.
    EXPECT_EQ(inner.Depth(), 0);
}

// The accessors of the tables are held as bytes: a copy must call what the original held, with the
// member pointer it captured, long after the original is gone.
TEST(UiPlainFunction, CopiesCallTheCapturedMemberThroughTheirOwnBytes) {
    using Setter = Ui::PlainFunction<void(Inner&, int)>;
    using Getter = Ui::PlainFunction<int(const Inner&)>;
    std::vector<Setter> setters;
    std::vector<Getter> getters;
    for (int i = 0; i < 40; ++i) {  // enough to move the vectors' contents several times
        // The member pointer is captured by value together with i, so the callable has to carry
        // both in its own storage. The different i in each setter makes a mix-up visible: it would
        // store another number.
        auto setter = &Inner::SetDepth;
        setters.emplace_back([setter, i](Inner& target, int value) { (target.*setter)(value + i); });
        getters.emplace_back([getter = &Inner::Depth](const Inner& source) { return (source.*getter)(); });
    }
    Inner inner;
    // Copied before clear destroys the original, so the call below can rely only on the copy's own
    // bytes. Setter 7 adds 7, and 100 becomes 107.
    const Setter copy = setters[7];
    setters.clear();
    copy(inner, 100);
    EXPECT_EQ(inner.Depth(), 107);
    // The last getter reads the value that the copied setter wrote, after the vector has grown
    // around the earlier ones.
    EXPECT_EQ(getters[39](inner), 107);

    // A default-made and a null-made function both test as empty, so a missing setter can be
    // recognized before it is called.
    EXPECT_FALSE(Setter());
    EXPECT_FALSE(Setter(nullptr));
    EXPECT_TRUE(copy);
}
