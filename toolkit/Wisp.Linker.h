#pragma once
// The toolkit's two component interfaces. Forms, controls and non-visual toolkit components
// implement them; the theme manager and the colour sets find them with dynamic_cast.
#include "Wisp.Types.h"

namespace Wisp {

// Anything that follows the theme: reloads its colours and, with UpdateChildren, passes the update
// on to its children and owned components.
class IFXComponent {
public:
    virtual void UpdateTheme(bool UpdateChildren) = 0;

protected:
    ~IFXComponent() = default;
};

// A toolkit control as its children see it.
class IFXControl {
public:
    virtual bool IsContainer() = 0;
    virtual FXColor Background() = 0;
    virtual void Redraw() = 0;

protected:
    ~IFXControl() = default;
};

}  // namespace Wisp
