#pragma once
// FXRadioButton: one choice of a group; the group is every radio button of the same parent, and
// checking one unchecks the others. For the keyboard the group is one tab stop (the checked button, or
// the first when none is), and the arrow keys move to the group's next or previous button and check it.
#include "Wisp.CheckControl.h"
#include <cstdint>
#include <vector>

namespace Wisp {

class FXRadioButton : public FXCheckControl {
public:
    explicit FXRadioButton(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    bool Checked() const { return FChecked; }
    // True unchecks the other radio buttons of the same parent and raises OnCheck.
    void SetChecked(bool Value);

    // The Tag of the first checked radio button of the parent, else this one's Tag.
    std::int64_t GetCheckedTag() const;

    Ui::NotifyEvent OnCheck;

    void Loaded() override;

    // A radio button, checked or not; the default action checks it.
    long AccessibleState() override;
    std::wstring AccessibleDefaultAction() override { return L"Check"; }
    void AccessibleDoDefaultAction() override { Activate(); }

protected:
    long DefaultAccessibleRole() override;
    // A click, Enter or Space checks it; a checked one stays checked.
    void Activate() override;
    void PaintBuffer() override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) override;

private:
    std::vector<FXRadioButton*> Group() const;
    void UncheckOthers();
    void UpdateGroupTabStops();

    bool FChecked = false;
};

void RegisterRadioButtonClasses();

}  // namespace Wisp
