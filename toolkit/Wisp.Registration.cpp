/*
 * Gathers the registration functions of the toolkit's units behind one call, so a program need not
 * know the units.
 */
#include "Wisp.Registration.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.BlurMaterial.h"
#include "Wisp.Button.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Dialogs.h"
#include "Wisp.Edit.h"
#include "Wisp.Forms.h"
#include "Wisp.IconView.h"
#include "Wisp.Layouts.h"
#include "Wisp.Lists.h"
#include "Wisp.Panels.h"
#include "Wisp.PopupMenu.h"
#include "Wisp.Progress.h"
#include "Wisp.RadioButton.h"
#include "Wisp.Scrollbar.h"
#include "Wisp.TextBox.h"

namespace Wisp {

void RegisterToolkitClasses() {
    // A new unit needs its header included above and its registration function called here;
    // without the call, layouts cannot find its classes by name.
    RegisterAnimationClasses();
    RegisterFormsClasses();
    RegisterButtonClasses();
    RegisterIconClasses();
    RegisterBlurMaterialClasses();
    RegisterListsClasses();
    RegisterPopupMenuClasses();
    RegisterTextBoxClasses();
    RegisterEditClasses();
    RegisterLayoutClasses();
    RegisterPanelClasses();
    RegisterScrollbarClasses();
    RegisterCheckboxClasses();
    RegisterRadioButtonClasses();
    RegisterProgressClasses();
    RegisterExceptionDialogs();
}

}  // namespace Wisp
