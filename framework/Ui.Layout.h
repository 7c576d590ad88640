#pragma once
// Layouts: windows described as data (JSON), read at run time into a root component (usually a
// form) through the class registry and the published properties.
//
//   {
//     "class": "InstallerForm",                  the root's class (or one of its base classes)
//     "name": "Installer",                       optional
//     "properties": {                            applied in file order
//       "Caption": "[[mainui@caption]]",         string
//       "ClientWidth": 600,                      integer / 64-bit integer; float: any number
//       "KeyPreview": true,                      Boolean
//       "Color": "#F3F3F3",                      colour: "#RRGGBB" or the number 0x00BBGGRR
//       "BorderStyle": "Single",                 enumeration: member name
//       "Font.Style": ["Bold"],                  set: member names; dotted names reach sub-objects
//       "Padding": { "Left": 4, "Top": 4 },      owned sub-object: its properties
//       "ActiveControl": "Option_SetPath",       reference: a component of the root, or null
//       "OnCreate": "FormCreate"                 event: a method the root's class publishes
//     },
//     "children": [                              owned by the root; controls are put on the
//       { "class": "Panel", "name": "Page_Welcome", "properties": { ... }, "children": [ ... ] },
//       { "class": "Timer", "name": "InstallTick", "properties": { "Interval": 750 } }
//     ]                                          enclosing control
//   }
//
// References are resolved after the whole layout is read; then every component read gets Loaded()
// (the root last). An unknown class, property, enumeration member or handler, or a value of the
// wrong kind, throws ELayoutError naming the layout, the component and the property.
#include "Ui.Components.h"
#include <functional>
#include <string>
#include <string_view>

namespace Ui {

class ELayoutError : public Core::Exception { using Core::Exception::Exception; };

using ComponentFactory = std::function<Component*(Component* owner)>;

// Makes a class known to layouts by its ClassInfo name. Registering a name again replaces it.
void RegisterClass(const ClassInfo& info, ComponentFactory factory);
template <typename T>
void RegisterClass() {
    RegisterClass(T::StaticClass(), [](Component* owner) -> Component* { return new T(owner); });
}
// The registered class of this name (ignoring case), or null. The framework's own Panel, Timer and RichEdit
// are always registered.
const ClassInfo* FindClass(std::wstring_view name);
// A new component of a registered class; throws ELayoutError for an unknown class.
Component* CreateComponent(std::wstring_view className, Component* owner);

// Reads a layout into root; source names the layout in messages.
void LoadLayout(Component& root, std::string_view json, std::wstring_view source);
// The layout stored as an RCDATA resource of the running executable.
void LoadLayoutResource(Component& root, const std::wstring& resourceName);

}  // namespace Ui
