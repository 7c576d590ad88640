#include "Wisp.Registration.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.Forms.h"

namespace Wisp {

void RegisterToolkitClasses() {
    RegisterAnimationClasses();
    RegisterFormsClasses();
}

}  // namespace Wisp
