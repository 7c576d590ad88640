#pragma once
// Components: named objects with an owner. An owner frees what it owns (the last created first) when
// it is destroyed; a component that is destroyed on its own leaves its owner's list. Components can
// ask to be told when another component goes away (FreeNotification), so references never dangle.
//
// Destruction order: a derived class's members go first (C++), then the windowed part of a control
// (its child controls and its window), then the owned components, then the component leaves its
// owner. A class whose members must outlive its owned components calls DestroyComponents() first
// thing in its own destructor.
#include "Ui.Properties.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ui {

enum class Operation { Insert, Remove };

class Component : public Persistent {
public:
    explicit Component(Component* owner = nullptr);
    ~Component() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    const std::wstring& Name() const { return FName; }
    // A name is empty or an identifier (letter or '_', then letters, digits, '_'), unique among the
    // components of the same owner (ignoring case). Throws Core::Exception otherwise.
    virtual void SetName(const std::wstring& name);
    std::int64_t Tag() const { return FTag; }
    void SetTag(std::int64_t tag) { FTag = tag; }

    Component* Owner() const { return FOwner; }
    const std::vector<Component*>& Components() const { return FComponents; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Position in the owner's list, or -1 without owner.
    int ComponentIndex() const;
    // A directly owned component by name (ignoring case), or null.
    Component* FindComponent(std::wstring_view name) const;
    // Moves a component into this owner's list (taking it from its previous owner).
    void InsertComponent(Component* component);
    // Takes a component out of this owner's list; it then has no owner and is not freed by this one.
    void RemoveComponent(Component* component);
    // Frees every owned component, the last one first.
    void DestroyComponents();

    // Both components are told (Notification with Remove) when the other one is freed.
    void FreeNotification(Component* other);
    void RemoveFreeNotification(Component* other);

    // "Owner.Name" chain for messages, e.g. "Installer.Navigation_Next".
    std::wstring NamePath() const;

    // Set while a layout is being read into this component.
    bool Loading() const { return FLoading; }
    bool Destroying() const { return FDestroying; }
    // Used by the layout loader: Loaded() runs once the whole layout has been read.
    void BeginLoading() { FLoading = true; }
    void EndLoading() { FLoading = false; }
    virtual void Loaded() {}

protected:
    // A component was inserted into or removed from this owner, or a component this one asked about
    // is being freed. The default passes Remove on to every owned component, so siblings can drop
    // references to it.
    virtual void Notification(Component* component, Operation operation);

private:
    void DetachFreeNotifications();

    std::wstring FName;
    std::int64_t FTag = 0;
    Component* FOwner = nullptr;
    std::vector<Component*> FComponents;
    std::vector<Component*> FFreeNotifies;
    bool FLoading = false;
    bool FDestroying = false;
};

// True when the text is empty or an identifier as component names need it.
bool IsValidComponentName(std::wstring_view name);

}  // namespace Ui
