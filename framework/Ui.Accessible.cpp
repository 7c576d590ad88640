/*
 * Answers screen readers' questions about one control from two sources: the control's own
 * accessibility hooks, and the system's standard proxy for its window. A call clears its outputs,
 * makes sure the control is still there, then turns the child id into an element number that picks
 * the source. Element numbers are 1-based here while the control's hooks are 0-based, so the code
 * shifts by one in both directions. Disconnect ends the link to the control, but the object itself
 * lives until its last reference is released. Default actions leave as a posted window message and
 * are not carried out here.
 */
#include "Ui.Accessible.h"
#include "Ui.Controls.h"
#include <vector>

namespace Ui {

namespace {

// Hands text to a COM caller, who then owns the BSTR and must free it. Empty text gives a null
// string with S_FALSE, which MSAA clients read as "nothing to report" and not as a failure.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
    if (text.empty()) {
        *out = nullptr;
        return S_FALSE;
    }
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// VariantInit only marks the variant empty and frees nothing, so Out must not hold a string or
// object when it comes here.
void SetLong(VARIANT* out, long value) {
    ::VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
}

}  // namespace

// The system gives the same number for the same string throughout the session, so asking once and
// keeping it is enough.
UINT AccessibleObject::ActionMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"VelsAccessibleAction");
    return message;
}

AccessibleObject* AccessibleObject::Create(Control& control, HWND window) {
    IAccessible* proxy = nullptr;
    // A failed proxy is tolerated: the object then works from the hooks alone, and each method has
    // its own answer for a null FProxy.
    if (FAILED(::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&proxy))))
        proxy = nullptr;
    return new AccessibleObject(control, window, proxy);
}

AccessibleObject::AccessibleObject(Control& control, HWND window, IAccessible* proxy)
    : FControl(&control), FWindow(window), FProxy(proxy) {}

AccessibleObject::~AccessibleObject() {
    if (FProxy) FProxy->Release();
}

// Drops what leads to the control, its window and the proxy, but leaves the reference count alone,
// so the holder of the window's reference must still release it. A second call finds null pointers
// and does nothing.
void AccessibleObject::Disconnect() {
    FControl = nullptr;
    FWindow = nullptr;
    if (FProxy) {
        FProxy->Release();
        FProxy = nullptr;
    }
}

HRESULT AccessibleObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // IAccessible derives from IDispatch, and that from IUnknown, in a single line, so one pointer
    // serves all three. The reference added here belongs to the caller.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG AccessibleObject::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&FReferences)); }

ULONG AccessibleObject::Release() {
    // The count is kept in a local because the member is gone once the object deletes itself.
    // Interlocked steps let references be taken and dropped from different threads.
    const LONG left = ::InterlockedDecrement(&FReferences);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT AccessibleObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// Reads FControl without a test, so callers must have passed the connection check first. With 5
// elements, id 0 gives 0, id 5 gives 5, and id 6, a negative id or a variant other than VT_I4
// gives -1. With no elements, every id but 0 gives -1.
long AccessibleObject::ElementOf(const VARIANT& child) const {
    if (child.vt != VT_I4) return -1;
    if (child.lVal == CHILDID_SELF) return 0;
    const int count = FControl->AccessibleChildCount();
    return count > 0 && child.lVal >= 1 && child.lVal <= count ? child.lVal : -1;
}

// Every method: disconnected first, then the control's own elements, then the proxy for the rest.
#define VELS_ACC_CONNECTED() \
    if (!FControl) return RPC_E_DISCONNECTED

HRESULT AccessibleObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    VELS_ACC_CONNECTED();
    return FProxy ? FProxy->get_accParent(parent) : S_FALSE;
}

HRESULT AccessibleObject::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    VELS_ACC_CONNECTED();
    // The control's own elements take precedence: when it has some, the proxy's count of child
    // windows is not added.
    if (const int own = FControl->AccessibleChildCount(); own > 0) {
        *count = own;
        return S_OK;
    }
    return FProxy ? FProxy->get_accChildCount(count) : S_OK;
}

HRESULT AccessibleObject::get_accChild(VARIANT child, IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    VELS_ACC_CONNECTED();
    if (ElementOf(child) > 0) return S_FALSE;  // a simple element: no object of its own
    return FProxy ? FProxy->get_accChild(child, dispatch) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accName(VARIANT child, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) return ReturnText(FControl->AccessibleName(), name);
    if (element > 0) return ReturnText(FControl->AccessibleChild(element - 1).Name, name);
    return FProxy ? FProxy->get_accName(child, name) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) {
        // ReturnText is not used here because an empty value differs from no value: a control with
        // an empty value returns an allocated empty string and S_OK, one without a value returns
        // DISP_E_MEMBERNOTFOUND.
        const auto text = FControl->AccessibleValue();
        if (!text) return DISP_E_MEMBERNOTFOUND;
        *value = ::SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    if (element > 0) return DISP_E_MEMBERNOTFOUND;
    return FProxy ? FProxy->get_accValue(child, value) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) {
        // The tooltip says more than the name only when it is not the name already.
        const std::wstring& hint = FControl->Hint();
        return ReturnText(hint == FControl->AccessibleName() ? std::wstring() : hint, description);
    }
    if (element > 0) return S_FALSE;
    return FProxy ? FProxy->get_accDescription(child, description) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) {
        SetLong(role, FControl->AccessibleRole());
        return S_OK;
    }
    if (element > 0) {
        SetLong(role, FControl->AccessibleChild(element - 1).Role);
        return S_OK;
    }
    return FProxy ? FProxy->get_accRole(child, role) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    ::VariantInit(state);
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) {
        SetLong(state, FControl->AccessibleState());
        return S_OK;
    }
    if (element > 0) {
        SetLong(state, FControl->AccessibleChild(element - 1).State);
        return S_OK;
    }
    return FProxy ? FProxy->get_accState(child, state) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accHelp(VARIANT child, BSTR* help) {
    if (!help) return E_POINTER;
    *help = nullptr;
    VELS_ACC_CONNECTED();
    // Covers the control and its elements alike, since both give 0 or more; only ids outside them
    // reach the proxy.
    if (ElementOf(child) >= 0) return S_FALSE;
    return FProxy ? FProxy->get_accHelp(child, help) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    // Both outputs are optional here, unlike in the other methods, so a null one is skipped rather
    // than refused.
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    VELS_ACC_CONNECTED();
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    VELS_ACC_CONNECTED();
    if (ElementOf(child) >= 0) return S_FALSE;
    return FProxy ? FProxy->get_accKeyboardShortcut(child, shortcut) : E_INVALIDARG;
}

HRESULT AccessibleObject::get_accFocus(VARIANT* focus) {
    if (!focus) return E_POINTER;
    ::VariantInit(focus);
    VELS_ACC_CONNECTED();
    // The hook's answer counts only while this very window has the keyboard focus. Its 0-based
    // index becomes a child id, so 2 is reported as 3, and a negative index means the control
    // itself. When the focus is elsewhere, such as in a child window, the proxy answers.
    if (::GetFocus() == FWindow) {
        const int element = FControl->AccessibleFocusedChild();
        SetLong(focus, element >= 0 ? element + 1 : CHILDID_SELF);
        return S_OK;
    }
    return FProxy ? FProxy->get_accFocus(focus) : S_FALSE;
}

HRESULT AccessibleObject::get_accSelection(VARIANT* selection) {
    if (!selection) return E_POINTER;
    ::VariantInit(selection);
    VELS_ACC_CONNECTED();
    const int count = FControl->AccessibleChildCount();
    // Without elements of its own, the control leaves the question to the proxy, which may know of
    // selected child windows.
    if (count == 0) return FProxy ? FProxy->get_accSelection(selection) : S_FALSE;
    // The first selected element (the lists of this toolkit select one at a time).
    for (int i = 0; i < count; ++i)
        if (FControl->AccessibleChild(i).State & STATE_SYSTEM_SELECTED) {
            SetLong(selection, i + 1);
            return S_OK;
        }
    return S_FALSE;
}

HRESULT AccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (!action) return E_POINTER;
    *action = nullptr;
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element == 0) return ReturnText(FControl->AccessibleDefaultAction(), action);
    if (element > 0) return ReturnText(FControl->AccessibleChild(element - 1).DefaultAction, action);
    return FProxy ? FProxy->get_accDefaultAction(child, action) : E_INVALIDARG;
}

HRESULT AccessibleObject::accSelect(long flags, VARIANT child) {
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    // Single elements can't be focused or selected through this call; the control itself (element
    // 0) is passed on to the proxy.
    if (element > 0) return DISP_E_MEMBERNOTFOUND;
    return FProxy ? FProxy->accSelect(flags, child) : E_INVALIDARG;
}

HRESULT AccessibleObject::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element > 0) {
        // Bounds are in client coordinates while MSAA wants screen ones. Mapping two points moves
        // both corners: with the client area at 100,200, an element at 10,20 that is 50 wide is
        // reported at 110,220, still 50 wide.
        RECT r = FControl->AccessibleChild(element - 1).Bounds;
        ::MapWindowPoints(FWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    // The control itself and unknown ids end here. The window rectangle below is the fallback
    // without a proxy, and it includes the frame.
    if (FProxy) return FProxy->accLocation(left, top, width, height, child);
    RECT r{};
    ::GetWindowRect(FWindow, &r);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

HRESULT AccessibleObject::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    VELS_ACC_CONNECTED();
    const int count = FControl->AccessibleChildCount();
    const long element = ElementOf(start);
    // First and last child make sense only from the control itself. Other directions from element
    // 0 lead to neighbouring windows, which the proxy knows.
    if (count > 0 && element == 0 && (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD)) {
        SetLong(end, direction == NAVDIR_FIRSTCHILD ? 1 : count);
        return S_OK;
    }
    if (element > 0) {
        // Zero is no valid element, so a direction not handled below falls into the range test and
        // ends as S_FALSE.
        long next = 0;
        switch (direction) {
        case NAVDIR_NEXT:
        case NAVDIR_DOWN:
        case NAVDIR_RIGHT: next = element + 1; break;
        case NAVDIR_PREVIOUS:
        case NAVDIR_UP:
        case NAVDIR_LEFT: next = element - 1; break;
        default: break;
        }
        // Movement stops at the ends without wrapping: with 4 elements, next from 4 gives 5 and
        // previous from 1 gives 0, and both return S_FALSE.
        if (next < 1 || next > count) return S_FALSE;
        SetLong(end, next);
        return S_OK;
    }
    return FProxy ? FProxy->accNavigate(direction, start, end) : S_FALSE;
}

HRESULT AccessibleObject::accHitTest(long x, long y, VARIANT* child) {
    if (!child) return E_POINTER;
    ::VariantInit(child);
    VELS_ACC_CONNECTED();
    if (FProxy) {
        const HRESULT hr = FProxy->accHitTest(x, y, child);
        // The proxy's answer is final when it failed, found nothing or found a child window. Only
        // a hit on this window itself goes on to the search among the elements.
        if (FAILED(hr) || child->vt != VT_I4 || child->lVal != CHILDID_SELF) return hr;
    } else {
        RECT r{};
        ::GetWindowRect(FWindow, &r);
        // The right and bottom edges lie outside, as usual for a RECT: a window from 0 to 100 is
        // hit at 99 but not at 100.
        if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return S_FALSE;
        SetLong(child, CHILDID_SELF);
    }
    POINT p{x, y};
    ::ScreenToClient(FWindow, &p);
    const int count = FControl->AccessibleChildCount();
    for (int i = 0; i < count; ++i)
        if (const RECT bounds = FControl->AccessibleChild(i).Bounds; ::PtInRect(&bounds, p)) {
            SetLong(child, i + 1);
            break;
        }
    return S_OK;
}

HRESULT AccessibleObject::accDoDefaultAction(VARIANT child) {
    VELS_ACC_CONNECTED();
    const long element = ElementOf(child);
    if (element < 0) return FProxy ? FProxy->accDoDefaultAction(child) : E_INVALIDARG;
    const std::wstring verb =
        element == 0 ? FControl->AccessibleDefaultAction() : FControl->AccessibleChild(element - 1).DefaultAction;
    // The verb itself is not sent; it only tells whether there is an action at all, so that
    // nothing is posted for an element without one.
    if (verb.empty()) return DISP_E_MEMBERNOTFOUND;
    // The element number travels in wParam. S_OK means only that the message was queued, not that
    // the action has run.
    return ::PostMessageW(FWindow, ActionMessage(), static_cast<WPARAM>(element), 0) ? S_OK : E_FAIL;
}

#undef VELS_ACC_CONNECTED

}  // namespace Ui
