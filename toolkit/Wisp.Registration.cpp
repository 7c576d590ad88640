#include "Wisp.Registration.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.BlurMaterial.h"
#include "Wisp.Button.h"
#include "Wisp.Forms.h"
#include "Wisp.IconView.h"
#include "Wisp.Lists.h"
#include "Wisp.PopupMenu.h"

namespace Wisp {

void RegisterToolkitClasses() {
    RegisterAnimationClasses();
    RegisterFormsClasses();
    RegisterButtonClasses();
    RegisterIconClasses();
    RegisterBlurMaterialClasses();
    RegisterListsClasses();
    RegisterPopupMenuClasses();
}

}  // namespace Wisp
