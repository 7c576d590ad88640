#include "Wisp.Registration.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.Button.h"
#include "Wisp.Forms.h"
#include "Wisp.IconView.h"

namespace Wisp {

void RegisterToolkitClasses() {
    RegisterAnimationClasses();
    RegisterFormsClasses();
    RegisterButtonClasses();
    RegisterIconClasses();
}

}  // namespace Wisp
