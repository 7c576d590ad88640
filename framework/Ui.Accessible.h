#pragma once
// The MSAA object of a control (UI Automation reads it through its MSAA bridge). One class serves
// every control: name, role, state, value, default action and simple child elements come from the
// control's accessibility hooks (Ui.Controls.h); location, parent, navigation between windows and hit
// testing come from the system's standard proxy of the window.
//
// Lifetime: the control's window holds one reference; a screen reader may hold more, even in another
// process. When the window goes the object is disconnected: its control pointer is cleared and every
// call answers RPC_E_DISCONNECTED, so no caller ever reaches freed memory.
//
// Interface ids are taken with __uuidof, never from IID_IAccessible: mingw-w64 defines that symbol
// both in libuuid and in oleacc's import library, and when oleacc's comes first (the linker's order
// is CMake's to choose) it is the import thunk's code bytes, and every query fails with E_NOINTERFACE.
//
// Actions never run inside the caller's request: accDoDefaultAction posts a message and the control
// acts when its message loop gets to it (a click may open a modal dialog; the screen reader must not
// wait for it).
#include <windows.h>
#include <oleacc.h>

namespace Ui {

class Control;

class AccessibleObject final : public IAccessible {
public:
    // Makes the object with one reference (the window's); the standard proxy is made on the spot.
    static AccessibleObject* Create(Control& control, HWND window);
    // The control is gone: every later call fails, the proxy is let go.
    void Disconnect();
    bool Connected() const { return FControl != nullptr; }

    // The message that carries a posted default action (wParam: the child id, 0 for the control).
    static UINT ActionMessage();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: not offered (MSAA clients call the IAccessible methods directly).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    AccessibleObject(Control& control, HWND window, IAccessible* proxy);
    ~AccessibleObject();
    // 0 for the control itself, 1..n for its simple elements, -1 for anything else (a child window,
    // which the proxy answers).
    long ElementOf(const VARIANT& child) const;

    LONG FReferences = 1;
    Control* FControl;
    HWND FWindow;
    IAccessible* FProxy;
};

}  // namespace Ui
