/*
 * Keeps the ownership tree of components and the mutual links by which they learn of each other's
 * end. The owner's list and the component's owner pointer change together, on insertion, removal
 * and destruction alike. A removal is announced through Notification, which by default passes it
 * down to the owned components so they can drop their references.
 */
#include "Ui.Components.h"
#include "Core.Strings.h"
#include <algorithm>

namespace Ui {

// The letter test is plain ASCII, independent of the locale: "_1" passes, "1st" and "Größe" do
// not.
bool IsValidComponentName(std::wstring_view name) {
    if (name.empty()) return true;
    auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
    if (!letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&](wchar_t c) { return letter(c) || (c >= L'0' && c <= L'9'); });
}

const ClassInfo& Component::StaticClass() {
    static const ClassInfo info = ClassBuilder<Component>(L"Component", &Persistent::StaticClass())
                                      .String(L"Name", &Component::Name, &Component::SetName)
                                      .Int64(L"Tag", &Component::Tag, &Component::SetTag)
                                      .Build();
    return info;
}

// The owner hears of the insertion while just the Component part of the new object exists, so its
// Notification must not use the derived class yet.
Component::Component(Component* owner) {
    if (owner) owner->InsertComponent(this);
}

Component::~Component() {
    // From here on Notification does nothing, so lists that are being taken apart are not walked.
    FDestroying = true;
    DetachFreeNotifications();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void Component::SetName(const std::wstring& name) {
    if (name == FName) return;
    if (!IsValidComponentName(name)) throw Core::Exception(L"\"" + name + L"\" is not a valid component name.");
    if (FOwner && !name.empty()) {
        Component* other = FOwner->FindComponent(name);
        // Finding this component itself is fine: it allows a change of case alone, "next" to
        // "Next".
        if (other && other != this) throw Core::Exception(L"A component named " + name + L" already exists.");
    }
    FName = name;
}

int Component::ComponentIndex() const {
    if (!FOwner) return -1;
    auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
    return it == FOwner->FComponents.end() ? -1 : static_cast<int>(it - FOwner->FComponents.begin());
}

Component* Component::FindComponent(std::wstring_view name) const {
    if (name.empty()) return nullptr;
    for (Component* c : FComponents)
        if (Core::SameText(c->FName, name)) return c;
    return nullptr;
}

void Component::InsertComponent(Component* component) {
    if (!component || component->FOwner == this) return;
    // Checked before the old owner lets go, so a clash leaves the component where it was.
    if (!component->FName.empty() && FindComponent(component->FName))
        throw Core::Exception(L"A component named " + component->FName + L" already exists.");
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, Operation::Insert);
}

void Component::RemoveComponent(Component* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    component->FOwner = nullptr;
    Notification(component, Operation::Remove);
}

void Component::DestroyComponents() {
    // Taken out of the list before being freed, so the owner is not notified about each one.
    while (!FComponents.empty()) {
        Component* last = FComponents.back();
        FComponents.pop_back();
        // Without an owner, the destructor skips RemoveComponent.
        last->FOwner = nullptr;
        delete last;
    }
}

// The link is entered on both sides, once each, so whichever component goes first can find the
// other.
void Component::FreeNotification(Component* other) {
    if (!other || other == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end()) FFreeNotifies.push_back(other);
    if (std::find(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this) == other->FFreeNotifies.end())
        other->FFreeNotifies.push_back(this);
}

void Component::RemoveFreeNotification(Component* other) {
    if (!other) return;
    std::erase(FFreeNotifies, other);
    std::erase(other->FFreeNotifies, this);
}

void Component::DetachFreeNotifications() {
    while (!FFreeNotifies.empty()) {
        Component* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Both ends are cut before the call, so the other component no longer refers to this one
        // while it reacts.
        std::erase(other->FFreeNotifies, this);
        other->Notification(this, Operation::Remove);
    }
}

void Component::Notification(Component* component, Operation operation) {
    if (operation != Operation::Remove || FDestroying) return;
    // A copy: a notified component may free others.
    const std::vector<Component*> owned = FComponents;
    // Each pointer from the copy is looked up in the live list before it is used.
    for (Component* c : owned)
        if (c != component && std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(component, operation);
}

// An unnamed topmost owner is left out: with an unnamed root owning "Installer", which owns
// "Next", the result is "Installer.Next".
std::wstring Component::NamePath() const {
    std::wstring own = FName.empty() ? L"(" + GetClass().Name() + L")" : FName;
    if (FOwner && FOwner->FOwner) return FOwner->NamePath() + L"." + own;
    if (FOwner && !FOwner->FName.empty()) return FOwner->FName + L"." + own;
    return own;
}

}  // namespace Ui
