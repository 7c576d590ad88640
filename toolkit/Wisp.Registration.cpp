#include "Wisp.Registration.h"
#include "Wisp.Animation.Component.h"

namespace Wisp {

void RegisterToolkitClasses() {
    RegisterAnimationClasses();
}

}  // namespace Wisp
