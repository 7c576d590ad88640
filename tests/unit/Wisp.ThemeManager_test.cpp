/*
 * Tests FXThemeManager, which reads the Windows theme, accent and high contrast settings, resolves
 * them into colour sets and tells the open toolkit forms to update. Several tests change the real
 * user settings, through helper classes that put the old state back when they are destroyed. The
 * manager notices changes by polling, so tests that wait for one must pump messages. It also hooks
 * the application's exception handler, and the tests replace its dialogs and its halt function to
 * see what an error leads to. Most tests build their own manager, while a few use the process-wide
 * one and free it at the end.
 */
#include "Wisp.ThemeManager.h"
#include "Wisp.Button.h"
#include "Wisp.Dialogs.h"
#include "Wisp.TextBox.h"
#include "Wisp.Linker.h"
#include "Wisp.Registration.h"
#include "Wisp.Utilities.h"
#include "Vel.Registry.h"
#include "Ui.Application.h"
#include "Ui.Clipboard.h"
#include "Ui.Timers.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace Wisp;

namespace {

constexpr FXColor Rgb(std::uint32_t rrggbb) {
    // Swaps red and blue, because an FXColor keeps red in the low byte: 0x112233 becomes 0x332211.
    return static_cast<FXColor>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

// Handles messages (timers, hand-offs) until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so a condition that is already true succeeds
    // without handling a single message. Between rounds the loop sleeps for up to 5 ms or until a
    // message arrives.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Ui::App().ProcessMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}
// The condition is never met, so the messages are pumped for the full time.
void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

// Sets a registry value for one test and puts the old state back afterwards.
class RegistryValue {
public:
    RegistryValue(std::wstring key, std::wstring name) : FKey(std::move(key)), FName(std::move(name)) {
        Vel::TWinRegistry reg;
        reg.CreateKey(FKey);
        // Only an existing integer is remembered. A missing value, or one of another type, leaves
        // FSaved empty.
        if (reg.GetValueType(FKey, FName) == Vel::rdInteger) FSaved = reg.GetIntValue(FKey, FName);
    }
    ~RegistryValue() {
        Vel::TWinRegistry reg;
        // Deletes first and writes afterwards, so a value that was not there before the test is
        // absent again after it.
        reg.DeleteValue(FKey, FName);
        if (FSaved) reg.WriteIntValue(FKey, FName, *FSaved);
    }
    void Set(std::int32_t v) { Vel::TWinRegistry().WriteIntValue(FKey, FName, v); }
    void Remove() { Vel::TWinRegistry().DeleteValue(FKey, FName); }

private:
    std::wstring FKey, FName;
    std::optional<std::int32_t> FSaved;
};

// A toolkit form as the theme manager sees it: it counts the theme updates it gets.
class ThemedForm : public Ui::Form, public IFXComponent {
public:
    using Ui::Form::Form;
    void UpdateTheme(bool UpdateChildren) override {
        ++updates;
        // Turns false at the first update that leaves out the children and stays false from then
        // on.
        allWithChildren = allWithChildren && UpdateChildren;
        // Records the theme at the moment of the call, which shows whether the manager had
        // switched before it told its forms.
        seenDark = ThemeManagerSeen ? ThemeManagerSeen->DarkTheme() : false;
    }
    int updates = 0;
    bool allWithChildren = true;
    bool seenDark = false;
    // Shared by all forms of this class. The test that sets it clears it again before its manager
    // goes out of scope.
    static inline FXThemeManager* ThemeManagerSeen = nullptr;
};

class ThemeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        FreeThemeManager();  // no second manager polling behind the test's back
        // The common starting point is the light theme and no accent value, whatever the user has
        // set.
        apps.Set(1);
        accent.Remove();
    }
    // As members these live as long as the fixture, so the user's own settings return after each
    // test.
    RegistryValue apps{PersonalizeKey, L"AppsUseLightTheme"};
    RegistryValue accent{DwmKey, L"AccentColor"};
};

TEST_F(ThemeManagerTest, StartsFromTheWindowsSettings) {
    // The top byte, 0xFF, does not reach the resulting colour; the three lower bytes do.
    accent.Set(static_cast<std::int32_t>(0xFF112233u));
    for (bool dark : {false, true}) {
        apps.Set(dark ? 0 : 1);
        // The settings are read as the manager is built, so each pass needs a new one after the
        // registry has been changed.
        FXThemeManager manager(nullptr);
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_EQ(manager.DarkTheme(), dark);
        EXPECT_EQ(manager.DarkThemeMode(), FXDarkSetting::Auto);
        EXPECT_FALSE(manager.Designing());
        EXPECT_TRUE(manager.AutoAccentColor());
        EXPECT_EQ(manager.AccentColor(), 0x00435465);  // 0x00112233 brightened by 50
        EXPECT_EQ(manager.FormFont(), L"Segoe UI");
        EXPECT_EQ(manager.IconFont(), FontInstalled(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets");
        EXPECT_EQ(manager.FormFontHeight(), 22);
        EXPECT_EQ(manager.SmallFontHeight(), 16);
        EXPECT_EQ(manager.LargeFontHeight(), 28);
        EXPECT_EQ(manager.SystemMenuAnimation, FXAnimateSelection::Linear);
        EXPECT_TRUE(manager.SystemMenuEnableRadius);
        EXPECT_TRUE(manager.HandleApplicationExceptions);
        EXPECT_TRUE(manager.ExceptionDisplayHalt);
        ASSERT_NE(manager.RegistryMonitor(), nullptr);
        EXPECT_TRUE(manager.RegistryMonitor()->Active());
        EXPECT_EQ(manager.RegistryMonitor()->Interval(), 100u);

        // The resolved colours are the current theme's, with the accent in every set.
        EXPECT_EQ(manager.SystemColor().BackGround(), dark ? Rgb(0x202020) : Rgb(0xF3F3F3));
        EXPECT_EQ(manager.SystemColor().BackGroundInterior(), dark ? Rgb(0x2B2B2B) : Rgb(0xFBFBFB));
        EXPECT_EQ(manager.SystemColor().Accent(), 0x00435465);
        EXPECT_EQ(manager.SystemColorSet().Accent(), 0x00435465);
        EXPECT_EQ(manager.SystemColorSet().LightBackGround(), Rgb(0xF3F3F3));
        EXPECT_EQ(manager.SystemGrayControl().Accent(), 0x00435465);
        EXPECT_EQ(manager.SystemGrayControl().LightNone(), Rgb(0x8B8B8B));
        EXPECT_EQ(manager.SystemAccentInteractStates().None(), 0x00435465);
        // Hover adds 25 to each channel of the accent and press takes 25 away: 0x43 becomes 0x5C
        // and 0x2A.
        EXPECT_EQ(manager.SystemAccentInteractStates().Hover(), 0x005C6D7E);
        EXPECT_EQ(manager.SystemAccentInteractStates().Press(), 0x002A3B4C);
        EXPECT_EQ(manager.SystemToolTip().DarkBackGround(), Rgb(0x202020));
        EXPECT_EQ(manager.GetThemePrimaryColor(), dark ? 0 : Rgb(0xFFFFFF));
    }
    // Without an accent value: #0078D7 brightened.
    accent.Remove();
    FXThemeManager manager(nullptr);
    // Brightening stops at 255: 0xD7 + 50 would be 265, so blue ends at 0xFF, while 0x00 and 0x78
    // become 0x32 and 0xAA.
    EXPECT_EQ(manager.AccentColor(), Rgb(0x32AAFF));
    // The same limit holds for hover, where blue stays at 0xFF. Press starts from the limited
    // value: 0xFF - 25 = 0xE6.
    EXPECT_EQ(manager.SystemAccentInteractStates().Hover(), Rgb(0x4BC3FF));
    EXPECT_EQ(manager.SystemAccentInteractStates().Press(), Rgb(0x1991E6));
}

TEST_F(ThemeManagerTest, FollowsTheRegistryAndNotifiesEachToolkitFormOnce) {
    FXThemeManager manager(nullptr);
    ThemedForm::ThemeManagerSeen = &manager;
    ASSERT_FALSE(manager.DarkTheme());
    auto* first = new ThemedForm(nullptr);
    auto* plain = new Ui::Form(nullptr);  // not a toolkit form: not told
    auto* second = new ThemedForm(nullptr);

    apps.Set(0);
    ASSERT_TRUE(PumpUntil([&] { return manager.DarkTheme(); }, 3000)) << "the monitor never saw the change";
    // At a polling interval of 100 ms this covers several further polls, so an update on every
    // poll would show in the counts.
    PumpFor(400);  // a stable setting causes no further updates
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->updates, 1);
    EXPECT_TRUE(first->seenDark) << "forms are told after the theme and colours changed";
    EXPECT_EQ(manager.SystemColor().BackGround(), Rgb(0x202020));

    // The value disappearing means light again.
    apps.Remove();
    ASSERT_TRUE(PumpUntil([&] { return !manager.DarkTheme(); }, 3000));
    PumpFor(300);
    // One update for the switch to dark and one for the switch back, although many polls ran in
    // between.
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(second->updates, 2);
    EXPECT_TRUE(first->allWithChildren);
    EXPECT_EQ(manager.SystemColor().BackGround(), Rgb(0xF3F3F3));

    // A closed form is no longer told.
    delete second;
    // Called directly, without a settings change. The form deleted just before must have left the
    // list by now, or this call would reach a dead object.
    manager.NotifyUpdate();
    EXPECT_EQ(first->updates, 3);
    delete first;
    delete plain;
    ThemedForm::ThemeManagerSeen = nullptr;
}

TEST_F(ThemeManagerTest, ForcedModesHoldAgainstThePolling) {
    FXThemeManager manager(nullptr);
    // Declared after the manager, so it is destroyed first, while the manager still exists.
    ThemedForm form(nullptr);
    manager.SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_TRUE(manager.DarkTheme());
    // The forced mode acts within the call itself; no poll is needed for the update.
    EXPECT_EQ(form.updates, 1);
    PumpFor(400);  // Windows says light, but the mode holds
    EXPECT_TRUE(manager.DarkTheme());
    EXPECT_EQ(form.updates, 1);

    manager.SetDarkThemeMode(FXDarkSetting::ForceLight);
    EXPECT_FALSE(manager.DarkTheme());
    EXPECT_EQ(form.updates, 2);
    apps.Set(0);
    // Windows now says dark, but a forced light mode ignores it through several polls.
    PumpFor(400);
    EXPECT_FALSE(manager.DarkTheme());

    // Back to Auto: the theme stays until the next poll differs, which here it does.
    manager.SetDarkThemeMode(FXDarkSetting::Auto);
    EXPECT_FALSE(manager.DarkTheme());
    // Returning to Auto does not read the setting or notify anyone by itself. The third update
    // comes with the next poll.
    EXPECT_EQ(form.updates, 2);
    ASSERT_TRUE(PumpUntil([&] { return manager.DarkTheme(); }, 3000));
    EXPECT_EQ(form.updates, 3);
}

TEST_F(ThemeManagerTest, SettersUpdateOnlyWhenSomethingChanges) {
    FXThemeManager manager(nullptr);
    // With the monitor off, no poll can add updates, so the counts belong to the setters alone.
    manager.RegistryMonitor()->SetEnabled(false);
    ThemedForm form(nullptr);
    struct Case { const char* what; std::function<void()> change; int updates; };
    const FXColor accent = manager.AccentColor();
    // The cases build on one another and must keep this order: ForceDark causes no update only
    // because the theme was made dark two steps earlier, and the second identical accent is free
    // only because the first one ended the automatic mode.
    const Case cases[] = {
        {"DarkTheme unchanged", [&] { manager.SetDarkTheme(false); }, 0},
        {"DarkTheme changed", [&] { manager.SetDarkTheme(true); }, 1},
        {"same mode", [&] { manager.SetDarkThemeMode(FXDarkSetting::Auto); }, 0},
        {"ForceDark while dark", [&] { manager.SetDarkThemeMode(FXDarkSetting::ForceDark); }, 0},
        // The same accent still turns the automatic accent off, once.
        {"same accent while automatic", [&] { manager.SetAccentColor(accent); }, 1},
        {"same accent again", [&] { manager.SetAccentColor(accent); }, 0},
        {"new accent", [&] { manager.SetAccentColor(Rgb(0x102030)); }, 1},
        {"automatic accent off", [&] { manager.SetAutoAccentColor(false); }, 0},
        {"automatic accent on", [&] { manager.SetAutoAccentColor(true); }, 1},
        {"update now", [&] { manager.UpdateSettings(); }, 1},
        {"measured update right after", [&] { manager.MeasuredUpdateSettings(); }, 0},
    };
    for (const auto& c : cases) {
        // Reset before each step, so the expected number is what that step alone causes.
        form.updates = 0;
        c.change();
        EXPECT_EQ(form.updates, c.updates) << c.what;
    }
    EXPECT_TRUE(manager.AutoAccentColor());
    // Turning the automatic accent on fetched the Windows accent again and dropped the 0x102030
    // set by hand.
    EXPECT_EQ(manager.AccentColor(), accent) << "automatic accent read again";

    manager.SetAccentColor(Rgb(0x102030));
    EXPECT_FALSE(manager.AutoAccentColor());
    EXPECT_EQ(manager.SystemColor().Accent(), Rgb(0x102030));
    EXPECT_EQ(manager.SystemColorSet().Accent(), Rgb(0x102030));
    // The hover colour follows a manual accent too: 0x10, 0x20 and 0x30, each plus 25.
    EXPECT_EQ(manager.SystemAccentInteractStates().Hover(), Rgb(0x293949));

    form.updates = 0;
    ::Sleep(1050);
    // MeasuredUpdateSettings skips its work when the last update is too recent. After 1050 ms the
    // pause is long enough, and it updates once.
    manager.MeasuredUpdateSettings();
    EXPECT_EQ(form.updates, 1) << "a second after the last update";
}

TEST_F(ThemeManagerTest, LoadColorSetAndExtractColor) {
    FXThemeManager manager(nullptr);
    manager.SetAccentColor(Rgb(0x445566));
    manager.SetDarkTheme(true);

    FXColorSet one;
    manager.LoadColorSet(one);
    EXPECT_EQ(one.BackGround(), Rgb(0x202020));
    EXPECT_EQ(one.Accent(), Rgb(0x445566));
    FXCompleteColorSet complete;
    manager.LoadColorSet(complete);
    EXPECT_EQ(complete.BackGroundInterior(), Rgb(0x2B2B2B));
    FXColorSets two(nullptr, true);
    manager.LoadColorSet(two);
    EXPECT_EQ(two.LightBackGround(), Rgb(0xF3F3F3));
    EXPECT_EQ(two.Accent(), Rgb(0x445566));
    FXCompleteColorSets completeTwo;
    // An obviously wrong colour goes in first, so the check below proves that loading replaces it.
    completeTwo.SetDarkBackGroundInterior(1);
    manager.LoadColorSet(completeTwo);
    EXPECT_EQ(completeTwo.DarkBackGroundInterior(), Rgb(0x2B2B2B));

    FXSingleColorStateSets other;
    struct Case { const Ui::Persistent* set; FXColorPart part; bool dark; FXColor expected; };
    // The dark flag selects a half only in sets that hold both themes. A set for one theme answers
    // with what was loaded, here the dark colours, even when asked for light. A part that the set
    // does not have gives 0.
    const Case cases[] = {
        {&complete, FXColorPart::Foreground, false, Rgb(0xFFFFFF)},  // one-theme sets answer as loaded
        {&complete, FXColorPart::BackgroundInterior, false, Rgb(0x2B2B2B)},
        {&one, FXColorPart::BackgroundInterior, true, 0},  // not a complete set
        {&one, FXColorPart::Accent, true, Rgb(0x445566)},
        {&completeTwo, FXColorPart::Background, false, Rgb(0xF3F3F3)},
        {&completeTwo, FXColorPart::Background, true, Rgb(0x202020)},
        {&completeTwo, FXColorPart::BackgroundInterior, false, Rgb(0xFBFBFB)},
        {&completeTwo, FXColorPart::Foreground, true, Rgb(0xFFFFFF)},
        {&two, FXColorPart::BackgroundInterior, true, 0},
        {&two, FXColorPart::Foreground, false, Rgb(0x1A1B1B)},
        {&other, FXColorPart::Accent, false, 0},  // not a colour set of either kind
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractColor(*c.set, c.part, c.dark), c.expected)
            << c.set->GetClass().Name().size() << " part " << static_cast<int>(c.part) << " dark " << c.dark;
}

// Stands in for the popup menu: what matters is the class name and the published settings.
class MenuStandIn : public Ui::Component {
public:
    using Ui::Component::Component;
    static const Ui::ClassInfo& StaticClass() {
        // Built once, on first use. The class name is the popup menu's, and the getters and
        // setters let the properties be reached by name.
        static const Ui::ClassInfo info =
            Ui::ClassBuilder<MenuStandIn>(L"FXPopupMenu", &Ui::Component::StaticClass())
                .Enumeration(L"AnimationType", [](const MenuStandIn& m) { return m.animation; },
                             [](MenuStandIn& m, FXAnimateSelection v) { m.animation = v; })
                .Boolean(L"EnableBorder", [](const MenuStandIn& m) { return m.border; }, [](MenuStandIn& m, bool v) { m.border = v; })
                .Boolean(L"EnableRadius", [](const MenuStandIn& m) { return m.radius; }, [](MenuStandIn& m, bool v) { m.radius = v; })
                .Boolean(L"FlatMenu", [](const MenuStandIn& m) { return m.flat; }, [](MenuStandIn& m, bool v) { m.flat = v; })
                .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    // The starting values are the opposite of what the manager should set, so each property that
    // is not written fails its check.
    FXAnimateSelection animation = FXAnimateSelection::Instant;
    bool border = false, radius = false, flat = true;
};

TEST_F(ThemeManagerTest, ProcessSystemMenuOnlyTouchesPopupMenus) {
    FXThemeManager manager(nullptr);
    manager.SystemMenuAnimation = FXAnimateSelection::Square;
    MenuStandIn menu(nullptr);
    manager.ProcessSystemMenu(&menu);
    EXPECT_EQ(menu.animation, FXAnimateSelection::Square);
    EXPECT_TRUE(menu.border);
    EXPECT_TRUE(menu.radius);
    EXPECT_FALSE(menu.flat);
    Ui::Component other(nullptr);
    // Another class and a null pointer must both be passed over; the test is that neither call
    // fails.
    manager.ProcessSystemMenu(&other);
    manager.ProcessSystemMenu(nullptr);
}

TEST_F(ThemeManagerTest, ApplicationErrorsGoToTheErrorDialog) {
    FXThemeManager manager(nullptr);
    std::vector<std::wstring> shown;
    std::vector<size_t> buttonCounts;
    // The dialog functions capture these variables by reference, so changing them between errors
    // decides how the next dialog is answered.
    int answer = 0;
    bool confirm = false;
    int confirmations = 0;
    std::optional<int> halted;
    manager.ErrorDialog = [&](const std::wstring& title, const std::wstring& text, const std::vector<FXDialogButton>& buttons) {
        EXPECT_EQ(title, L"Application error");
        // The dialog's answer is the index of the button: 0 for Close, 1 for Copy, 2 for Halt.
        EXPECT_EQ(buttons.front().Caption, L"Close");
        EXPECT_TRUE(buttons.front().Highlighted);
        EXPECT_EQ(buttons[1].Caption, L"Copy");
        EXPECT_EQ(buttons[1].Glyph, L'\xE8C8');
        shown.push_back(text);
        buttonCounts.push_back(buttons.size());
        return answer;
    };
    manager.ConfirmDialog = [&](const std::wstring& title, const std::wstring& text) {
        EXPECT_EQ(title, L"Are you sure?");
        EXPECT_EQ(text, L"Are you sure you want to halt the application? Data may be lost or corrupted.");
        ++confirmations;
        return confirm;
    };
    // Records the exit code in place of ending the process, which would take the test run down
    // with it.
    manager.HaltProcess = [&](int code) { halted = code; };
    auto raise = [](const std::wstring& text) {
        try {
            throw Core::Exception(text);
        } catch (...) {
            // Must be called inside the catch block, because no exception is passed and the
            // handler can only pick up the one being handled.
            Ui::App().HandleException(nullptr);  // what the framework does for handlers, timers, windows
        }
    };

    Ui::SetClipboardText(L"before");
    answer = 0;  // Close
    raise(L"first failure");
    // Closing the dialog leaves the clipboard alone; only the Copy answer below replaces its text.
    EXPECT_EQ(Ui::ClipboardText(), L"before");
    answer = 1;  // Copy
    raise(L"second failure");
    EXPECT_EQ(Ui::ClipboardText(), L"second failure");
    answer = 2;  // Halt, then No
    raise(L"third failure");
    EXPECT_EQ(confirmations, 1);
    // The halt was declined in the confirmation, so the process function is not called.
    EXPECT_FALSE(halted);
    confirm = true;  // Halt, then Yes
    raise(L"fourth failure");
    ASSERT_TRUE(halted);
    EXPECT_EQ(*halted, 1) << "a halted application does not report success";
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"first failure", L"second failure", L"third failure", L"fourth failure"}));
    EXPECT_EQ(buttonCounts, (std::vector<size_t>{3, 3, 3, 3}));

    manager.ExceptionDisplayHalt = false;
    // Answer and confirmation still say Halt and Yes from the step before, so only the missing
    // third button can prevent the halt here.
    halted.reset();
    raise(L"no halt offered");
    EXPECT_EQ(buttonCounts.back(), 2u);
    EXPECT_FALSE(halted) << "answer 2 means nothing without a Halt button";
}

TEST_F(ThemeManagerTest, TheHookComesAndGoesWithTheManager) {
    int before = 0;
    // A handler installed before the manager exists. It has to fall silent while the manager lives
    // and come back afterwards.
    Ui::App().OnException = [&](Ui::Component*, const std::exception_ptr&) { ++before; };
    {
        FXThemeManager manager(nullptr);
        int shown = 0;
        manager.ErrorDialog = [&](const std::wstring&, const std::wstring&, const std::vector<FXDialogButton>&) {
            ++shown;
            return 0;
        };
        try {
            throw std::runtime_error("x");
        } catch (...) {
            Ui::App().HandleException(nullptr);
        }
        EXPECT_EQ(shown, 1);
        // The manager's hook replaces the earlier handler and does not call it as well.
        EXPECT_EQ(before, 0);
    }
    try {
        throw std::runtime_error("y");
    } catch (...) {
        Ui::App().HandleException(nullptr);
    }
    EXPECT_EQ(before, 1) << "the previous hook is back";
    // The handler refers to a local counter, so it is removed before that counter goes out of
    // scope.
    Ui::App().OnException = nullptr;
}

// Sets the default dialogs for one test; the toolkit's are the defaults again afterwards.
class DefaultDialogsForTheTest {
public:
    // The defaults are shared by all managers, so they stay changed until the destructor registers
    // the toolkit's dialogs again.
    DefaultDialogsForTheTest(FXErrorDialogFunc error, FXConfirmDialogFunc confirm) {
        SetDefaultExceptionDialogs(std::move(error), std::move(confirm));
    }
    ~DefaultDialogsForTheTest() { RegisterExceptionDialogs(); }
};

void RaiseApplicationError(const std::wstring& text) {
    try {
        throw Core::Exception(text);
    } catch (...) {
        Ui::App().HandleException(nullptr);
    }
}

TEST_F(ThemeManagerTest, ManagersWithoutDialogsOfTheirOwnUseTheDefaultsOfTheMomentOfTheError) {
    // Made before the defaults are set, as the process's manager may be.
    FXThemeManager manager(nullptr);
    // The members stay empty when defaults are in use. The manager does not copy the defaults into
    // itself.
    EXPECT_FALSE(manager.ErrorDialog);
    EXPECT_FALSE(manager.ConfirmDialog);
    std::optional<int> halted;
    manager.HaltProcess = [&](int code) { halted = code; };
    std::vector<std::wstring> shown;
    int confirmations = 0;
    DefaultDialogsForTheTest defaults(
        [&](const std::wstring&, const std::wstring& text, const std::vector<FXDialogButton>&) {
            shown.push_back(text);
            return 2;  // Halt
        },
        [&](const std::wstring&, const std::wstring&) {
            ++confirmations;
            return false;
        });
    RaiseApplicationError(L"to the default");
    // The manager was built before these defaults were set and still uses them, so they are looked
    // up when the error happens.
    EXPECT_EQ(shown, std::vector<std::wstring>{L"to the default"});
    EXPECT_EQ(confirmations, 1);
    EXPECT_FALSE(halted);

    // A manager's own dialogs come first.
    int own = 0;
    manager.ErrorDialog = [&](const std::wstring&, const std::wstring&, const std::vector<FXDialogButton>&) {
        ++own;
        return 0;
    };
    RaiseApplicationError(L"to its own");
    EXPECT_EQ(own, 1);
    // The default dialog's count has not moved, so the manager's own dialog replaced it and did
    // not just come before it.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ThemeManagerTest, WithoutAConfirmationThereIsNoHalt) {
    // Clears both defaults. The manager below gets an error dialog of its own but no confirmation,
    // neither its own nor a default.
    DefaultDialogsForTheTest none(nullptr, nullptr);
    FXThemeManager manager(nullptr);
    int shown = 0;
    std::optional<int> halted;
    manager.ErrorDialog = [&](const std::wstring&, const std::wstring&, const std::vector<FXDialogButton>& buttons) {
        ++shown;
        EXPECT_EQ(buttons.size(), 3u);
        return 2;  // Halt
    };
    manager.HaltProcess = [&](int code) { halted = code; };
    RaiseApplicationError(L"halt me");
    EXPECT_EQ(shown, 1);
    // Halt was offered and chosen, but with nobody to confirm it the manager keeps the process
    // running.
    EXPECT_FALSE(halted);
}

// The dialog form shown now, if any.
Wisp::FXDialogComponentForm* ShownDialog() {
    // A form may exist without a window or be hidden, so the handle is checked first and then its
    // visibility.
    for (Ui::Form* f : Ui::App().Forms())
        if (auto* d = dynamic_cast<Wisp::FXDialogComponentForm*>(f))
            if (d->HandleAllocated() && ::IsWindowVisible(d->Handle())) return d;
    return nullptr;
}

TEST_F(ThemeManagerTest, DefaultDialogsAreTheToolkitDialogsWithTheDialogsButtons) {
    RegisterToolkitClasses();  // as the programs do at start
    // The dialogs draw with the process's manager: made first, so that this one's hook is on top.
    ThemeManager();
    // Built after the process's manager, so its exception hook is the active one and its
    // HaltProcess is the one that gets called.
    FXThemeManager manager(nullptr);
    std::optional<int> halted;
    manager.HaltProcess = [&](int code) { halted = code; };
    std::vector<std::wstring> captions;
    std::wstring current;
    int confirmations = 0;
    // The user, played by a timer inside the modal loops: Copy, then Halt declined, then Halt confirmed.
    auto* user = new Ui::Timer(&Ui::App());
    user->SetInterval(30);
    user->OnTimer = [&](Ui::Component*) {
        Wisp::FXDialogComponentForm* form = ShownDialog();
        // Each dialog is answered once (a run builds a new form).
        if (!form || form->Tag() == 1) return;
        auto button = [&](int i) {
            return dynamic_cast<Wisp::FXCustomButton*>(form->FindComponent(L"DialogButton" + std::to_wstring(i)));
        };
        auto* title = dynamic_cast<Wisp::FXTextBox*>(form->FindComponent(L"DialogTitle"));
        // A form without its title yet is left unmarked, so the next tick tries again.
        if (!title) return;
        // Marked before the click, because the click may let further ticks run while this form
        // still exists.
        form->SetTag(1);
        if (title->Text() == L"Application error") {
            EXPECT_NE(form->FindComponent(L"DialogIcon"), nullptr);
            if (captions.empty())
                for (int i = 0; i < 3; ++i)
                    if (auto* b = button(i)) captions.push_back(b->Text());
            // The text of the current error decides the answer: Copy for the first, Halt for the
            // other two.
            button(current == L"copy me" ? 1 : 2)->Click();
        } else if (title->Text() == L"Are you sure?") {
            ++confirmations;
            // In the confirmation Yes is button 0 and No is button 1.
            button(current == L"keep running" ? 1 : 0)->Click();  // No, then Yes
        }
    };
    user->SetEnabled(true);
    for (const wchar_t* text : {L"copy me", L"keep running", L"halt now"}) {
        current = text;
        try {
            throw Core::Exception(text);
        } catch (...) {
            Ui::App().HandleException(nullptr);
        }
        if (current == L"copy me") {
            EXPECT_EQ(Ui::ClipboardText(), L"copy me");
        }
        if (current == L"keep running") {
            EXPECT_FALSE(halted);
        }
    }
    user->SetEnabled(false);
    delete user;
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Close", L"Copy", L"Halt"}));
    // The copied error needs no confirmation; the two halts need one each.
    EXPECT_EQ(confirmations, 2);
    // The confirmed halt passes 1 as its exit code. The declined one left the value empty, as
    // checked inside the loop.
    EXPECT_EQ(halted, std::optional<int>(1));
}

TEST_F(ThemeManagerTest, TheProcessManagerBelongsToTheApplication) {
    // Repeated calls hand out the same manager, and the application owns it.
    FXThemeManager& manager = ThemeManager();
    EXPECT_EQ(&ThemeManager(), &manager);
    EXPECT_EQ(manager.Owner(), &Ui::App());
    FXColorSets sets;
    manager.SetDarkTheme(true);
    // Without the dark argument ExtractColor follows the process's manager, so the same set gives
    // another colour after SetDarkTheme.
    EXPECT_EQ(ExtractColor(sets, FXColorPart::Background), Rgb(0x202020));
    manager.SetDarkTheme(false);
    EXPECT_EQ(ExtractColor(sets, FXColorPart::Background), Rgb(0xF3F3F3));
    FreeThemeManager();
    const auto& owned = Ui::App().Components();
    // Freeing must also take the manager out of the application's list of components, or the
    // application would still hold it.
    EXPECT_TRUE(std::none_of(owned.begin(), owned.end(), [](Ui::Component* c) { return dynamic_cast<FXThemeManager*>(c); }));
}

// High contrast as Windows keeps it (HKCU\Control Panel\Accessibility\HighContrast, Flags: a decimal
// text) for one test, and the system colours of a scheme; both put back afterwards.
class HighContrastScheme {
public:
    HighContrastScheme() {
        // Saved in the order of Indices, the same order in which the destructor hands the colours
        // back.
        for (int index : Indices) FSaved.push_back(::GetSysColor(index));
    }
    ~HighContrastScheme() {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, Key, L"Flags");
        ::SetSysColors(static_cast<int>(std::size(Indices)), Indices, FSaved.data());
    }
    void SetOn(bool on) {
        // The two numbers differ in the lowest bit alone, which is the flag Windows uses for high
        // contrast being on.
        const wchar_t* flags = on ? L"127" : L"126";
        ::RegSetKeyValueW(HKEY_CURRENT_USER, Key, L"Flags", REG_SZ, flags, static_cast<DWORD>((wcslen(flags) + 1) * sizeof(wchar_t)));
    }
    // Window, window text, highlight, highlight text, button face, button text, grey text, hot light.
    void SetColors(const std::vector<COLORREF>& colors) {
        ::SetSysColors(static_cast<int>(std::size(Indices)), Indices, colors.data());
    }
    // SetColors passes this array's length to Windows along with the caller's data, so a list of
    // colours must hold eight entries in exactly this order.
    static constexpr int Indices[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                                      COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_GRAYTEXT, COLOR_HOTLIGHT};

private:
    static constexpr wchar_t Key[] = L"Control Panel\\Accessibility\\HighContrast";
    std::vector<COLORREF> FSaved;
};

TEST_F(ThemeManagerTest, HighContrastDrawsWithTheSystemColoursAndFollowsThem) {
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), cyan = RGB(0x1A, 0xEB, 0xFF),
                   green = RGB(0x3F, 0xF2, 0x3F), yellow = RGB(255, 255, 0), purple = RGB(0x37, 0x00, 0x6E);
    HighContrastScheme scheme;
    // The scheme's colours are set while high contrast is off, so the theme's own colours must
    // still be in use at this point.
    scheme.SetColors({black, white, cyan, black, black, white, green, yellow});
    scheme.SetOn(false);
    // The process's manager: the controls take their colours from it.
    FXThemeManager& manager = ThemeManager();
    EXPECT_FALSE(manager.HighContrast());
    const FXColor themeBackground = manager.SystemColor().BackGround();
    // If the theme's background were black as well, the later checks could not tell it from the
    // scheme's.
    ASSERT_NE(themeBackground, static_cast<FXColor>(black));
    auto form = std::make_unique<ThemedForm>(nullptr);
    form->HandleNeeded();
    auto button = std::make_unique<FXButton>(nullptr);
    button->SetButtonKind(FXButtonKind::Flat);  // no outline of its own outside high contrast

    scheme.SetOn(true);
    ASSERT_TRUE(PumpUntil([&] { return manager.HighContrast(); }, 2000)) << "the switch was not seen";
    EXPECT_GE(form->updates, 1) << "the open forms were not drawn again";
    // High contrast has no light and dark variants, so both halves of the set must carry the same
    // system colours.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark half" : "light half");
        EXPECT_EQ(ExtractColor(manager.SystemColorSet(), FXColorPart::Background, dark), static_cast<FXColor>(black));
        EXPECT_EQ(ExtractColor(manager.SystemColorSet(), FXColorPart::Foreground, dark), static_cast<FXColor>(white));
        EXPECT_EQ(ExtractColor(manager.SystemColorSet(), FXColorPart::BackgroundInterior, dark), static_cast<FXColor>(black));
    }
    // The accent comes from the highlight colour, cyan, and the accent's hover state from the hot
    // light colour, yellow.
    EXPECT_EQ(manager.SystemColor().Accent(), static_cast<FXColor>(cyan));
    EXPECT_EQ(manager.SystemAccentInteractStates().Hover(), static_cast<FXColor>(yellow));
    EXPECT_EQ(manager.SystemGrayControl().LightNone(), static_cast<FXColor>(white));
    // A button: face and text in the button colours, highlighted under the pointer, and an outline.
    button->UpdateTheme(false);
    // The first argument picks the face (false) or the text (true). Under the pointer the pair
    // changes to highlight and highlight text.
    EXPECT_EQ(button->ButtonColors().GetColor(false, FXControlState::None), static_cast<FXColor>(black));
    EXPECT_EQ(button->ButtonColors().GetColor(true, FXControlState::None), static_cast<FXColor>(white));
    EXPECT_EQ(button->ButtonColors().GetColor(false, FXControlState::Hover), static_cast<FXColor>(cyan));
    EXPECT_EQ(button->ButtonColors().GetColor(true, FXControlState::Hover), static_cast<FXColor>(black));
    EXPECT_GT(button->BorderWidth(), 0.0f);
    EXPECT_EQ(button->DrawColors().BackGroundInterior(), static_cast<FXColor>(white)) << "the outline colour";

    // The white scheme while high contrast stays on: everything follows.
    scheme.SetColors({white, black, purple, white, white, black, RGB(0x60, 0, 0), RGB(0, 0, 0x9F)});
    // HighContrast() stays true through this change, so the wait has to watch a colour instead.
    ASSERT_TRUE(PumpUntil([&] { return manager.SystemColor().BackGround() == static_cast<FXColor>(white); }, 2000));
    EXPECT_EQ(manager.SystemColor().ForeGround(), static_cast<FXColor>(black));
    EXPECT_EQ(manager.SystemColor().Accent(), static_cast<FXColor>(purple));

    // Off again: the theme's own colours are back.
    scheme.SetOn(false);
    ASSERT_TRUE(PumpUntil([&] { return !manager.HighContrast(); }, 2000));
    // The background noted at the start returns, so high contrast did not overwrite the theme's
    // own colours.
    EXPECT_EQ(manager.SystemColor().BackGround(), themeBackground);
    button->UpdateTheme(false);
    // The outline goes too, since a flat button has none outside high contrast.
    EXPECT_EQ(button->BorderWidth(), 0.0f);
    // The controls take their colours from the process's manager, so they are destroyed before it
    // is freed.
    button.reset();
    form.reset();
    FreeThemeManager();
}

}  // namespace
