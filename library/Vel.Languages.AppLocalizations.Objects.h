#pragma once
// The form walk of the language manager: replaces every text property that holds exactly one
// placeholder "[[page@key]]" by its text.
#include "Ui.Forms.h"
#include "Vel.Languages.AppLocalizations.h"

namespace Vel {

// Walks the component's writable string properties in alphabetical order of their names and lets
// Manager.ParseStrInplace replace each value that is one placeholder. With Recursive, then every
// component it owns, in order, and for a control every child control, in order. Nothing happens
// for a null component.
void TranslateComponent(Ui::Component* Component, TLanguageManagerClass& Manager, bool Recursive);

// TranslateComponent with the global language manager; throws ELanguageError when there is none.
void TranslateForm(Ui::Form* Form, bool Recursive = true);

}  // namespace Vel
