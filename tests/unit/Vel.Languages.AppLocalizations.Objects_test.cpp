/*
 * Tests how placeholders of the form [[page@key]] in a loaded form are replaced by texts from a
 * language pack. An in-memory pack serves encoded pages to the language manager, a JSON layout
 * builds a form from two small test classes, and translation then reads and writes their published
 * string properties. The manager is global, so the fixture sets it up before each test and frees
 * it afterwards. The last test runs without the fixture because it needs the manager to be absent.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Vel.Languages.AppLocalizations.Objects.h"
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// A language pack held in memory: pages encoded as the pack stores them.
class MemoryPack : public Vel::TLanguageManagerReader {
public:
    using Page = std::vector<std::pair<std::wstring, std::wstring>>;
    // Adding the same language and page name again replaces the whole earlier page; entries are
    // not merged.
    void Add(Vel::TLanguageISO639 language, const std::wstring& page, Page entries) { FPages[{language, page}] = std::move(entries); }

    // The lookup matches the page name exactly, case included, and a page the language does not
    // have gives nullopt rather than an empty string.
    std::optional<std::string> ReadPage(std::wstring_view PageName, Vel::TLanguageISO639 Language) override {
        auto it = FPages.find({Language, std::wstring(PageName)});
        if (it == FPages.end()) return std::nullopt;
        std::string bytes;
        // Each string is a 4-byte count of UTF-16 units followed by the units without a
        // terminator. The count is not in bytes: "next" is written as 4 and then 8 bytes, 12 in
        // all.
        auto put = [&](const std::wstring& s) {
            const auto n = static_cast<std::uint32_t>(s.size());
            bytes.append(reinterpret_cast<const char*>(&n), 4);
            bytes.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        };
        for (const auto& [key, text] : it->second) {
            put(key);
            put(text);
        }
        return bytes;
    }
    std::vector<Vel::TLanguageISO639> GetLanguages() override { return {Vel::ISO_en, Vel::ISO_de}; }

private:
    std::map<std::pair<Vel::TLanguageISO639, std::wstring>, Page> FPages;
};

// The German pages leave out only_en and hint on purpose, so those two keys can only be answered
// from the English page.
std::unique_ptr<MemoryPack> SamplePack() {
    auto pack = std::make_unique<MemoryPack>();
    pack->Add(Vel::ISO_en, L"mainui",
              {{L"caption", L"Fennik Grab Setup"}, {L"next", L"Next"}, {L"back", L"Back"}, {L"only_en", L"English only"}, {L"hint", L"Go on"}});
    pack->Add(Vel::ISO_de, L"mainui", {{L"caption", L"Fennik Grab installieren"}, {L"next", L"Weiter"}, {L"back", L"Zur\u00FCck"}});
    pack->Add(Vel::ISO_de, L"DIALOGS", {{L"title", L"Titel"}});
    return pack;
}

class Labelled : public Ui::CustomControl {
public:
    explicit Labelled(Ui::Component* owner) : CustomControl(owner) {}
    static const Ui::ClassInfo& StaticClass() {
        // Translation finds properties through this table, so a text that is not listed here would
        // stay untranslated. Fixed shares its getter with StateText but has no setter, which puts
        // a readable placeholder behind a property that cannot be written.
        static const Ui::ClassInfo info = Ui::ClassBuilder<Labelled>(L"Labelled", &CustomControl::StaticClass())
                                              .String(L"Text", &Labelled::Text, &Labelled::SetText)
                                              .String(L"StateText", &Labelled::StateText, &Labelled::SetStateText)
                                              .String(L"Fixed", &Labelled::StateText)  // read-only: never written
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    const std::wstring& StateText() const { return FStateText; }
    // Counts each call, even when the text is unchanged, so a needless write-back shows up in the
    // tests.
    void SetStateText(const std::wstring& v) {
        FStateText = v;
        ++StateWrites;
    }
    int StateWrites = 0;

private:
    std::wstring FStateText;
};

// A non-visual component with a text, owned by the form.
class Note : public Ui::Component {
public:
    explicit Note(Ui::Component* owner) : Component(owner) {}
    static const Ui::ClassInfo& StaticClass() {
        static const Ui::ClassInfo info =
            Ui::ClassBuilder<Note>(L"Note", &Component::StaticClass()).String(L"Message", &Note::Message, &Note::SetMessage).Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    const std::wstring& Message() const { return FMessage; }
    void SetMessage(const std::wstring& v) { FMessage = v; }

private:
    std::wstring FMessage;
};

// Deep sits two panels down to exercise nesting, and Message is no control, so it cannot be
// reached by walking child controls and has to be found through its owner.
const char* Layout = R"({
  "properties": { "Caption": "[[mainui@caption]]", "Hint": "[[mainui@hint]]" },
  "children": [
    { "class": "Panel", "name": "Navigation", "children": [
        { "class": "Labelled", "name": "Navigation_Next",
          "properties": { "Text": "[[mainui@next]]", "StateText": "[[mainui@only_en]]" } },
        { "class": "Panel", "name": "Inner", "children": [
            { "class": "Labelled", "name": "Deep", "properties": { "Text": "[[mainui@back]]", "StateText": "x[[mainui@next]]" } }
        ] }
    ] },
    { "class": "Labelled", "name": "Unknown", "properties": { "Text": "[[mainui@nosuchkey]]", "StateText": "[[nopage]]" } },
    { "class": "Note", "name": "Message", "properties": { "Message": "[[DIALOGS@title]]" } }
  ]
})";

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        // Both classes must be registered before LoadLayout, which has to create them from the
        // class names in the JSON.
        Ui::RegisterClass<Labelled>();
        Ui::RegisterClass<Note>();
        // German is the language asked for and English the fallback.
        Vel::InitializeLanguageManager(Vel::ISO_de, Vel::ISO_en, SamplePack());
        Form = std::make_unique<Ui::Form>(nullptr);
        Ui::LoadLayout(*Form, Layout, L"translate.json");
    }
    void TearDown() override {
        // The form goes first, so no component outlives the manager that translated it.
        Form.reset();
        Vel::FreeLanguageManager();
    }
    template <typename T>
    T& Get(const wchar_t* name) {
        // The name must exist in the layout and belong to a T; otherwise the cast yields null and
        // there is nothing to dereference.
        return *dynamic_cast<T*>(Form->FindComponent(name));
    }
    std::unique_ptr<Ui::Form> Form;
};

}  // namespace

TEST_F(TranslateTest, TranslateFormReplacesPlaceholdersOfNestedControlsAndOwnedComponents) {
    Vel::TranslateForm(Form.get(), true);
    EXPECT_EQ(Form->Caption(), L"Fennik Grab installieren");
    EXPECT_EQ(Form->Hint(), L"Go on");  // English fallback
    EXPECT_EQ(Get<Labelled>(L"Navigation_Next").Text(), L"Weiter");
    EXPECT_EQ(Get<Labelled>(L"Navigation_Next").StateText(), L"English only");
    EXPECT_EQ(Get<Labelled>(L"Deep").Text(), L"Zur\u00FCck");
    EXPECT_EQ(Get<Note>(L"Message").Message(), L"Titel");
    // Only whole placeholders are replaced; unknown keys stay placeholders; "[[nopage]]" is none.
    EXPECT_EQ(Get<Labelled>(L"Deep").StateText(), L"x[[mainui@next]]");
    EXPECT_EQ(Get<Labelled>(L"Unknown").Text(), L"[[mainui@nosuchkey]]");
    EXPECT_EQ(Get<Labelled>(L"Unknown").StateText(), L"[[nopage]]");
    // The window shows the translated caption.
    Form->Show();
    wchar_t caption[64] = L"";
    ::GetWindowTextW(Form->Handle(), caption, 64);
    EXPECT_STREQ(caption, L"Fennik Grab installieren");
}

TEST_F(TranslateTest, OnlyReplacedValuesAreWrittenBack) {
    auto& deep = Get<Labelled>(L"Deep");
    // Loading the layout may already have gone through the setter, so the count is compared with
    // this starting value and not with zero.
    const int before = deep.StateWrites;
    Vel::TranslateForm(Form.get(), true);
    EXPECT_EQ(deep.StateWrites, before);  // "x[[mainui@next]]" was read but not written
    auto& next = Get<Labelled>(L"Navigation_Next");
    // Taken after the first pass, which turned the placeholder into "English only"; the second
    // pass finds plain text and must leave the count alone.
    const int writes = next.StateWrites;
    Vel::TranslateForm(Form.get(), true);  // nothing left to replace
    EXPECT_EQ(next.StateWrites, writes);
}

TEST_F(TranslateTest, WithoutRecursionOnlyTheComponentItselfIsTranslated) {
    Vel::TranslateComponent(Form.get(), *Vel::LanguageManager(), false);
    EXPECT_EQ(Form->Caption(), L"Fennik Grab installieren");
    // The child still holds its raw placeholder, which shows that the call stopped at the form.
    EXPECT_EQ(Get<Labelled>(L"Navigation_Next").Text(), L"[[mainui@next]]");
    Vel::TranslateComponent(nullptr, *Vel::LanguageManager(), true);  // nothing to do

    // A control that is a child but not owned by the form is reached through its parent.
    auto* stray = new Labelled(nullptr);
    stray->SetText(L"[[mainui@back]]");
    // With no owner, the control is missing from the form's component list; its parent Inner is
    // the only link to it.
    stray->SetParent(&Get<Ui::Panel>(L"Inner"));
    Vel::TranslateForm(Form.get());
    EXPECT_EQ(stray->Text(), L"Zur\u00FCck");
}

TEST(TranslateFormWithoutManager, IsAClearError) {
    Ui::App().Initialize();
    // Clears the global manager explicitly, so the result does not depend on which tests ran
    // before.
    Vel::FreeLanguageManager();
    Ui::Form form(nullptr);
    EXPECT_THROW(Vel::TranslateForm(&form), Vel::ELanguageError);
}
