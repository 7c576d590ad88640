#pragma once

namespace Wisp {

// Makes every toolkit class known to layouts by its class name, and the toolkit's dialogs the
// application-error dialogs of the theme manager (RegisterExceptionDialogs). Programs call it once at
// start, before the first theme manager is made.
void RegisterToolkitClasses();

}  // namespace Wisp
