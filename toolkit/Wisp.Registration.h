#pragma once

namespace Wisp {

// Makes every toolkit class known to layouts by its class name. Programs call it once at start.
void RegisterToolkitClasses();

}  // namespace Wisp
