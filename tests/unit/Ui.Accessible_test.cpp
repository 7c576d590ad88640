// The MSAA objects of the controls, read as a screen reader reads them: AccessibleObjectFromWindow on
// the control's window (WM_GETOBJECT, marshalled through LresultFromObject), then the IAccessible
// methods. The controls are the toolkit's, on a shown form.
#include "WispTestForm.h"
#include "Core.Handles.h"
#include "Ui.Accessible.h"
#include "Ui.RichEdit.h"
#include "Wisp.Button.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Edit.h"
#include "Wisp.IconView.h"
#include "Wisp.Layouts.h"
#include "Wisp.Lists.h"
#include "Wisp.Progress.h"
#include "Wisp.RadioButton.h"
#include "Wisp.TextBox.h"
#include <oleacc.h>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace Wisp;
using WispTest::PumpUntil;

// Makes the child selector the IAccessible methods take: CHILDID_SELF (0) means the control
// itself, and list items count from 1. A VT_I4 variant owns no memory, so callers need no
// VariantClear.
VARIANT Child(long id = CHILDID_SELF) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Uses EXPECT because gtest's ASSERT macros can't return from a function that has a result. A
// failure is recorded and the pointer comes back as the call left it, so a test has to check it
// before relying on it.
Core::ComPtr<IAccessible> AccessibleOf(HWND window) {
    Core::ComPtr<IAccessible> object;
    EXPECT_EQ(::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), object.PutVoid()), S_OK);
    return object;
}

// Takes over the BSTR and frees it. The length comes from SysStringLen, so embedded zeros survive;
// null gives an empty string, and SysFreeString accepts null.
std::wstring TakeText(BSTR text) {
    std::wstring result = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return result;
}

// The result code is not looked at: if the call leaves text null, the name reads as empty and the
// comparison in the test fails there.
std::wstring NameOf(IAccessible* a, long child = CHILDID_SELF) {
    BSTR text = nullptr;
    a->get_accName(Child(child), &text);
    return TakeText(text);
}

// Shared by RoleOf and StateOf, whose getters have the same signature; the pointer to member picks
// the one to call. Anything but S_OK with a VT_I4 result gives -1.
long LongOf(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, VARIANT*), IAccessible* a, long child = CHILDID_SELF) {
    VARIANT v;
    ::VariantInit(&v);
    if ((a->*getter)(Child(child), &v) != S_OK || v.vt != VT_I4) return -1;
    return v.lVal;
}
long RoleOf(IAccessible* a, long child = CHILDID_SELF) { return LongOf(&IAccessible::get_accRole, a, child); }
long StateOf(IAccessible* a, long child = CHILDID_SELF) { return LongOf(&IAccessible::get_accState, a, child); }

// Keeps "has no value" apart from "has an empty value": a push button must give nullopt, while an
// empty edit must give a string of length zero.
std::optional<std::wstring> ValueOf(IAccessible* a) {
    BSTR text = nullptr;
    if (a->get_accValue(Child(), &text) != S_OK) return std::nullopt;
    return TakeText(text);
}

std::wstring DefaultActionOf(IAccessible* a, long child = CHILDID_SELF) {
    BSTR text = nullptr;
    a->get_accDefaultAction(Child(child), &text);
    return TakeText(text);
}

class AccessibleTest : public WispTest::FormTest {
protected:
    // A member, so that it lasts for the whole test body, longer than the IAccessible pointers
    // held there as locals.
    Core::ComScope Com;
};

// One row per control kind: how it is made, and what a screen reader must hear.
struct KindCase {
    // Shown by SCOPED_TRACE, so a failed check in the shared loop names its row.
    const char* kind;
    // Returns the control without bounds or parent; the loop sets both. It may first put helper
    // controls on the page, such as a label that lends its text as the name.
    std::function<Ui::Control*(AccessibleTest&, Ui::Control* page)> make;
    std::wstring name;
    long role;
    // Bits that must all be on. A bit listed neither here nor in statesClear is not checked, so a
    // row pins down just the states that matter for its kind.
    long statesSet;
    // Bits that must all be off.
    long statesClear;
    // nullopt demands that the control report no value at all, which is not the same as an empty
    // one.
    std::optional<std::wstring> value;
};

// Builds the controls row by row, shows them, reads them back through MSAA and compares. A new
// control kind needs just a new row.
TEST_F(AccessibleTest, EveryControlKindTellsNameRoleStateAndValue) {
    constexpr long Checked = STATE_SYSTEM_CHECKED, Mixed = STATE_SYSTEM_MIXED, Off = STATE_SYSTEM_UNAVAILABLE,
                   Focusable = STATE_SYSTEM_FOCUSABLE, Default = STATE_SYSTEM_DEFAULT, ReadOnly = STATE_SYSTEM_READONLY;
    const std::vector<KindCase> cases = {
        {"push button", [](auto&, Ui::Control* p) {
             // The component owner is the page's owner; the visual parent, the page itself, is set
             // later by the loop.
             auto* b = new FXButton(p->Owner());
             b->SetText(L"Next");
             b->SetDefault(true);
             return b; },
         L"Next", ROLE_SYSTEM_PUSHBUTTON, Default | Focusable, Off | Checked, std::nullopt},
        {"disabled button", [](auto&, Ui::Control* p) {
             auto* b = new FXButton(p->Owner());
             b->SetText(L"Back");
             b->SetEnabled(false);
             return b; },
         L"Back", ROLE_SYSTEM_PUSHBUTTON, Off, Default, std::nullopt},
        {"icon-only drop-down button", [](auto&, Ui::Control* p) {
             // With an empty caption the name has to come from the hint, and the Dropdown kind has
             // to change the role from push button to button menu.
             auto* b = new FXButton(p->Owner());
             b->SetText(L"");
             b->SetShowText(false);
             b->SetHint(L"Language");
             b->SetButtonKind(FXButtonKind::Dropdown);
             return b; },
         L"Language", ROLE_SYSTEM_BUTTONMENU, STATE_SYSTEM_HASPOPUP, Off, std::nullopt},
        {"checked check box", [](auto&, Ui::Control* p) {
             auto* c = new FXCheckBox(p->Owner());
             c->SetText(L"I accept the agreement");
             c->SetChecked(true);
             return c; },
         L"I accept the agreement", ROLE_SYSTEM_CHECKBUTTON, Checked | Focusable, Mixed, std::nullopt},
        {"unchecked check box", [](auto&, Ui::Control* p) {
             auto* c = new FXCheckBox(p->Owner());
             c->SetText(L"Desktop");
             return c; },
         L"Desktop", ROLE_SYSTEM_CHECKBUTTON, Focusable, Checked | Mixed, std::nullopt},
        {"grayed check box", [](auto&, Ui::Control* p) {
             auto* c = new FXCheckBox(p->Owner());
             c->SetText(L"Some parts");
             c->SetAllowGrayed(true);
             // Grayed must be told as Mixed alone; a reader that also got Checked would announce
             // the wrong state.
             c->SetState(FXCheckBoxState::Grayed);
             return c; },
         L"Some parts", ROLE_SYSTEM_CHECKBUTTON, Mixed, Checked, std::nullopt},
        {"checked radio button", [](auto&, Ui::Control* p) {
             auto* r = new FXRadioButton(p->Owner());
             r->SetText(L"For all users");
             r->SetChecked(true);
             return r; },
         L"For all users", ROLE_SYSTEM_RADIOBUTTON, Checked, Off, std::nullopt},
        {"label", [](auto&, Ui::Control* p) {
             auto* t = new FXTextBox(p->Owner());
             t->SetText(L"Choose where to install");
             return t; },
         L"Choose where to install", ROLE_SYSTEM_STATICTEXT, ReadOnly, Focusable, std::nullopt},
        {"edit named by the label before it", [](auto&, Ui::Control* p) {
             auto* label = new FXTextBox(p->Owner());
             label->SetText(L"Installation path");
             // The label gets its parent here, while the edit gets it from the loop after this
             // function returns. That order makes the label the sibling before the edit, which is
             // where the name is taken from.
             label->SetParent(p);
             auto* e = new FXEdit(p->Owner());
             e->SetText(L"C:\\Apps\\Fennik");
             return e; },
         L"Installation path", ROLE_SYSTEM_TEXT, Focusable, ReadOnly | Off, std::wstring(L"C:\\Apps\\Fennik")},
        {"read-only edit with a placeholder", [](auto&, Ui::Control* p) {
             // The empty text makes the placeholder the name, yet the value must still be present
             // as an empty string.
             auto* e = new FXEdit(p->Owner());
             e->SetText(L"");
             e->SetTextHint(L"Search");
             e->SetReadOnly(true);
             return e; },
         L"Search", ROLE_SYSTEM_TEXT, ReadOnly, Off, std::wstring()},
        {"progress bar named by its heading", [](auto&, Ui::Control* p) {
             // The title sits one level deeper, inside a header layout placed before the bar, so
             // the name must be found within a preceding sibling and not just in a label right
             // beside the bar.
             auto* header = new FXLayout(p->Owner());
             header->SetParent(p);
             auto* title = new FXTextBox(p->Owner());
             title->SetText(L"Installing");
             title->SetParent(header);
             auto* bar = new FXProgress(p->Owner());
             // Switched off so that reading 40% does not depend on how far an animation has got.
             bar->SetAnimations(false);
             bar->SetValue(40);
             return bar; },
         L"Installing", ROLE_SYSTEM_PROGRESSBAR, ReadOnly, Off, std::wstring(L"40%")},
        {"list", [](auto&, Ui::Control* p) {
             auto* l = new FXLinearStringsList(p->Owner());
             l->SetItems({L"Fennik Grab", L"Helper"});
             l->SetHint(L"Running programs");
             return l; },
         L"Running programs", ROLE_SYSTEM_LIST, 0, Off, std::nullopt},
        // A system class without an object of its own (the rich-text box under Wine) gets ours.
        {"rich-text box", [](auto&, Ui::Control* p) {
             auto* r = new Ui::RichEdit(p->Owner());
             r->SetReadOnly(true);
             // Gives the name directly, so that it need not come from a label or hint; the text
             // itself is expected as the value.
             r->SetAccessibleName(L"License agreement");
             r->SetText(L"You may use this program.");
             return r; },
         L"License agreement", ROLE_SYSTEM_TEXT, ReadOnly, Off, std::wstring(L"You may use this program.")},
        {"picture", [](auto&, Ui::Control* p) {
             auto* i = new FXIconView(p->Owner());
             i->SetHint(L"Warning");
             return i; },
         L"Warning", ROLE_SYSTEM_GRAPHIC, 0, Off, std::nullopt},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind on a page of its own, so that a label of one row never names another row's control.
        auto* page = Add<FXLayout>(0, 0, 600, 450);
        Ui::Control* control = c.make(*this, page);
        control->SetBounds(10, 300, 200, 32);
        // Must come after make, so that label and heading rows already have their helper on the
        // page ahead of the control.
        control->SetParent(page);
        Show();
        auto a = AccessibleOf(control->Handle());
        ASSERT_TRUE(a);
        EXPECT_EQ(NameOf(a.Get()), c.name);
        EXPECT_EQ(RoleOf(a.Get()), c.role);
        const long state = StateOf(a.Get());
        // Comparing with the whole mask demands all its bits: for Default | Focusable, a state
        // with Focusable alone fails. The next check demands that no bit of statesClear is on. Hex
        // output makes the flags readable.
        EXPECT_EQ(state & c.statesSet, c.statesSet) << std::hex << state;
        EXPECT_EQ(state & c.statesClear, 0) << std::hex << state;
        EXPECT_EQ(ValueOf(a.Get()), c.value);
        delete page;
    }
}

TEST_F(AccessibleTest, ListItemsAreSimpleElements) {
    auto* list = Add<FXLinearStringsList>(10, 10, 200, 120);
    list->SetItems({L"Fennik Grab", L"Helper", L"Updater"});
    Show();
    // The list counts items from 0 and MSAA counts children from 1, so index 1 is expected below
    // as the selected child 2.
    list->SetItemIndex(1);
    auto a = AccessibleOf(list->Handle());
    ASSERT_TRUE(a);
    long count = 0;
    EXPECT_EQ(a->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    const std::vector<std::wstring> names = {L"Fennik Grab", L"Helper", L"Updater"};
    for (long id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(NameOf(a.Get(), id), names[static_cast<size_t>(id - 1)]);
        EXPECT_EQ(RoleOf(a.Get(), id), ROLE_SYSTEM_LISTITEM);
        EXPECT_EQ((StateOf(a.Get(), id) & STATE_SYSTEM_SELECTED) != 0, id == 2);
        // Starts as a junk pointer that is never followed, so the null check proves that
        // get_accChild really cleared its output.
        IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(a->get_accChild(Child(id), &dispatch), S_FALSE) << "a simple element has no object of its own";
        EXPECT_EQ(dispatch, nullptr);
    }
    // The second item's place on the screen lies inside the list, below the first.
    long x1, y1, w1, h1, x2, y2, w2, h2;
    // accLocation gives left, top, width and height, not a right and bottom edge, so y1 + h1 is
    // the lower edge of the first item.
    ASSERT_EQ(a->accLocation(&x1, &y1, &w1, &h1, Child(1)), S_OK);
    ASSERT_EQ(a->accLocation(&x2, &y2, &w2, &h2, Child(2)), S_OK);
    // GetWindowRect answers in screen coordinates, as accLocation does, so the two compare without
    // conversion.
    RECT window{};
    ::GetWindowRect(list->Handle(), &window);
    EXPECT_GT(h1, 0);
    EXPECT_GE(y2, y1 + h1);
    EXPECT_GE(x1, window.left);
    EXPECT_LE(y2 + h2, window.bottom);
    // A hit test at the middle of the third item finds it; navigation walks the items.
    ASSERT_EQ(a->accLocation(&x2, &y2, &w2, &h2, Child(3)), S_OK);
    // x2, y2, w2 and h2 now describe the third item, and accHitTest takes the same screen
    // coordinates that accLocation returned.
    VARIANT hit;
    ASSERT_EQ(a->accHitTest(x2 + w2 / 2, y2 + h2 / 2, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 3);
    VARIANT next;
    ASSERT_EQ(a->accNavigate(NAVDIR_NEXT, Child(2), &next), S_OK);
    EXPECT_EQ(next.lVal, 3);
    // Navigation stops at the last item with S_FALSE; it does not wrap round to the first.
    EXPECT_EQ(a->accNavigate(NAVDIR_NEXT, Child(3), &next), S_FALSE);
    VARIANT selection;
    ASSERT_EQ(a->get_accSelection(&selection), S_OK);
    // A single selected item comes back as a plain child id: index 1 is id 2.
    EXPECT_EQ(selection.lVal, 2);
}

TEST_F(AccessibleTest, FocusIsTheControlWithTheKeyboard) {
    auto* first = Add<FXButton>(10, 10, 100, 32);
    auto* edit = Add<FXEdit>(10, 60, 200, 32);
    Show();
    edit->SetFocus();
    // Stops here if the window did not get the real keyboard focus; the state checks below would
    // otherwise fail for a reason that has nothing to do with MSAA.
    ASSERT_EQ(::GetFocus(), edit->Handle());
    auto a = AccessibleOf(edit->Handle());
    auto b = AccessibleOf(first->Handle());
    EXPECT_NE(StateOf(a.Get()) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(StateOf(b.Get()) & STATE_SYSTEM_FOCUSED, 0);
    VARIANT focus;
    ASSERT_EQ(a->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    // The control that has the focus answers with itself, as a child id and not as an object.
    EXPECT_EQ(focus.lVal, CHILDID_SELF);
}

// accDoDefaultAction only asks for the action and returns; the control carries it out once
// messages are pumped. That is why each effect is awaited with PumpUntil, for at most 2000 ms, and
// not checked straight after the call.
TEST_F(AccessibleTest, DefaultActionRunsFromTheMessageLoop) {
    auto* check = Add<FXCheckBox>(10, 10, 200, 30);
    check->SetText(L"Desktop");
    check->SetAnimationEnabled(false);
    auto* radio1 = Add<FXRadioButton>(10, 50, 200, 30);
    auto* radio2 = Add<FXRadioButton>(10, 90, 200, 30);
    // Starts checked, so that the action on radio2 must also clear it, as a group of radio buttons
    // does.
    radio1->SetChecked(true);
    auto* button = Add<FXButton>(10, 130, 100, 32);
    int clicks = 0;
    button->OnClick = [&](Ui::Component*) { ++clicks; };
    auto* list = Add<FXLinearStringsList>(220, 10, 200, 120);
    list->SetItems({L"one", L"two"});
    int itemClicks = 0;
    list->OnItemClick = [&](Ui::Component*) { ++itemClicks; };
    auto* label = Add<FXTextBox>(220, 200, 200, 30);
    label->SetText(L"Nothing to do");
    Show();

    auto a = AccessibleOf(check->Handle());
    EXPECT_EQ(DefaultActionOf(a.Get()), L"Check");
    ASSERT_EQ(a->accDoDefaultAction(Child()), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return check->Checked(); }, 2000));
    // Read through the object obtained before the change, so it must follow the control's present
    // state and not a copy taken at the start.
    EXPECT_EQ(DefaultActionOf(a.Get()), L"Uncheck");

    auto r = AccessibleOf(radio2->Handle());
    ASSERT_EQ(r->accDoDefaultAction(Child()), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return radio2->Checked(); }, 2000));
    EXPECT_FALSE(radio1->Checked());
    // The temporary object lives until the end of the full expression, long enough for StateOf to
    // read it.
    EXPECT_NE(StateOf(AccessibleOf(radio2->Handle()).Get()) & STATE_SYSTEM_CHECKED, 0);
    EXPECT_EQ(StateOf(AccessibleOf(radio1->Handle()).Get()) & STATE_SYSTEM_CHECKED, 0);

    auto b = AccessibleOf(button->Handle());
    EXPECT_EQ(DefaultActionOf(b.Get()), L"Press");
    ASSERT_EQ(b->accDoDefaultAction(Child()), S_OK);
    // No message is pumped between the request and this check, so a click here would mean that the
    // handler ran inside the accessibility call.
    EXPECT_EQ(clicks, 0) << "the action waits for the message loop";
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, 2000));

    auto l = AccessibleOf(list->Handle());
    // Child 2 is index 1. The action has to select the item and also raise OnItemClick exactly
    // once, as a mouse click would.
    ASSERT_EQ(l->accDoDefaultAction(Child(2)), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return list->ItemIndex() == 1 && itemClicks == 1; }, 2000));

    // A label has no action; a disabled button does nothing.
    EXPECT_EQ(AccessibleOf(label->Handle())->accDoDefaultAction(Child()), DISP_E_MEMBERNOTFOUND);
    button->SetEnabled(false);
    // The request is still accepted with S_OK for a disabled button. Pumping for 100 ms gives a
    // wrongly delivered click time to arrive; the count must stay at the 1 from before.
    ASSERT_EQ(b->accDoDefaultAction(Child()), S_OK);
    WispTest::Pump(100);
    EXPECT_EQ(clicks, 1);
}

// A screen reader may keep its reference after the control has gone, so the object must outlive
// the button and refuse calls without touching it.
TEST_F(AccessibleTest, ObjectHeldPastTheControlIsDisconnected) {
    auto* button = Add<FXButton>(10, 10, 100, 32);
    button->SetText(L"Cancel");
    Show();
    auto a = AccessibleOf(button->Handle());
    ASSERT_TRUE(a);
    EXPECT_EQ(NameOf(a.Get()), L"Cancel");
    delete button;
    // Starts null and must stay null on the error, so there is nothing to free.
    BSTR name = nullptr;
    EXPECT_EQ(a->get_accName(Child(), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(name, nullptr);
    VARIANT role;
    EXPECT_EQ(a->get_accRole(Child(), &role), RPC_E_DISCONNECTED);
    EXPECT_EQ(a->accDoDefaultAction(Child()), RPC_E_DISCONNECTED);
    long count = 0;
    EXPECT_EQ(a->get_accChildCount(&count), RPC_E_DISCONNECTED);
    // Letting the last reference go after the control is the normal end, not a fault.
    a.Reset();
}

// What NotifyWinEvent told listeners in this process.
struct HeardEvent {
    // One of the EVENT_OBJECT_ values.
    DWORD event;
    HWND window;
    // CHILDID_SELF when the event concerns the control as a whole, otherwise the number of a part
    // of it.
    LONG child;
};
// A global, because a WinEvent callback gets no user pointer. It points to the running test's
// local vector and is null outside that test, when Listen drops what it hears.
std::vector<HeardEvent>* GHeard = nullptr;
// Out-of-context events are delivered on the thread that set the hook, while it pumps messages, so
// the vector needs no lock. Events for objects other than the client area, such as the caret, are
// left out.
void CALLBACK Listen(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (GHeard && object == OBJID_CLIENT) GHeard->push_back({event, window, child});
}

TEST_F(AccessibleTest, ChangesAreAnnounced) {
    auto* check = Add<FXCheckBox>(10, 10, 200, 30);
    check->SetAnimationEnabled(false);
    auto* radio = Add<FXRadioButton>(10, 50, 200, 30);
    auto* button = Add<FXButton>(10, 90, 100, 32);
    auto* edit = Add<FXEdit>(10, 130, 200, 32);
    auto* bar = Add<FXProgress>(10, 180, 200, 10);
    bar->SetAnimations(false);
    Show();
    // Declared before unhook and therefore destroyed after it, so Listen never writes to a vector
    // that is gone.
    std::vector<HeardEvent> heard;
    GHeard = &heard;
    // The range runs from focus to value change and takes in the state and name changes between
    // them. It is set after Show, so the events of creating the form are not heard, and it is
    // limited to this process.
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Listen,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    // Also runs when an assertion leaves the test early. The hook goes first, then the pointer
    // that its callback uses.
    Core::ScopeExit unhook([&] {
        ::UnhookWinEvent(hook);
        GHeard = nullptr;
    });
    // The rows share their controls and run in order, so each starts from what the earlier ones
    // left: typing goes into an edit that already holds a path.
    const struct {
        const char* change;
        std::function<void()> make;
        DWORD event;
        Ui::Control* control;
    } cases[] = {
        {"check box toggled", [&] { check->Toggle(); }, EVENT_OBJECT_STATECHANGE, check},
        {"radio button checked", [&] { radio->SetChecked(true); }, EVENT_OBJECT_STATECHANGE, radio},
        {"caption changed", [&] { button->SetText(L"Install"); }, EVENT_OBJECT_NAMECHANGE, button},
        {"edit text changed", [&] { edit->SetText(L"C:\\Other"); }, EVENT_OBJECT_VALUECHANGE, edit},
        {"typing", [&] { WispTest::Type(edit, L"x"); }, EVENT_OBJECT_VALUECHANGE, edit},
        {"progress moved", [&] { bar->SetValue(70); }, EVENT_OBJECT_VALUECHANGE, bar},
        {"keyboard focus taken", [&] { button->SetFocus(); }, EVENT_OBJECT_FOCUS, button},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Drops what the earlier rows recorded before this row makes its change.
        heard.clear();
        c.make();
        const HWND window = c.control->Handle();
        EXPECT_TRUE(PumpUntil(
            [&] {
                // One matching event is enough; others may come before or after it, because a
                // single change can announce several things.
                for (const HeardEvent& e : heard)
                    if (e.event == c.event && e.window == window && e.child == CHILDID_SELF) return true;
                return false;
            },
            2000));
    }
}

}  // namespace
