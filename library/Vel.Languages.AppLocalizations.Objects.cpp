/*
 * Translates the texts of a component tree through its published properties, with no knowledge of
 * the individual classes. Each component handles its own strings first, then the recursion goes
 * through owned components and child controls. The manager decides whether a value is a
 * placeholder; other values are not written back.
 */
#include "Vel.Languages.AppLocalizations.Objects.h"
#include "Core.Strings.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include <algorithm>

namespace Vel {

void TranslateComponent(Ui::Component* Component, TLanguageManagerClass& Manager, bool Recursive) {
    if (!Component) return;
    std::vector<const Ui::PropertyInfo*> texts;
    for (const Ui::PropertyInfo* p : Component->GetClass().Properties())
        if (p->Kind() == Ui::PropertyKind::String && !p->IsReadOnly()) texts.push_back(p);
    // The fixed order matters when one setter affects another property. Names equal apart from
    // ASCII case keep their listed order.
    std::stable_sort(texts.begin(), texts.end(), [](const Ui::PropertyInfo* a, const Ui::PropertyInfo* b) {
        return Core::AsciiLower(a->Name()) < Core::AsciiLower(b->Name());
    });
    for (const Ui::PropertyInfo* p : texts) {
        std::wstring value = p->Get(*Component).AsString();
        if (Manager.ParseStrInplace(value)) p->Set(*Component, Ui::PropertyValue(std::move(value)));
    }
    if (!Recursive) return;
    // Copies: a setter may add or free components.
    const std::vector<Ui::Component*> owned = Component->Components();
    for (Ui::Component* c : owned) TranslateComponent(c, Manager, true);
    // A control both owned and parented here is visited twice; the second visit normally finds
    // text already translated.
    if (auto* control = dynamic_cast<Ui::Control*>(Component)) {
        const std::vector<Ui::Control*> children = control->Controls();
        for (Ui::Control* c : children) TranslateComponent(c, Manager, true);
    }
}

void TranslateForm(Ui::Form* Form, bool Recursive) {
    TLanguageManagerClass* manager = LanguageManager();
    // Checked before the form, so a null form also throws when there is no manager.
    if (!manager) throw ELanguageError(L"There is no language manager.");
    TranslateComponent(Form, *manager, Recursive);
}

}  // namespace Vel
