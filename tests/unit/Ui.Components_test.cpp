/*
 * Exercises ownership, naming and removal notices of Ui::Component, mostly through Probe, a
 * subclass that logs its own destruction and collects the names of components it is told were
 * removed. The tests build small owner trees, free or move parts of them, and compare the log and
 * the Removed lists. A log has to outlive the probes that write to it, so the tests declare it
 * before them.
 */
#include <gtest/gtest.h>
#include "Ui.Components.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// Records its destruction and the notifications it gets.
class Probe : public Ui::Component {
public:
    // A null log switches off the destruction record; Removed is filled either way.
    Probe(Ui::Component* owner, std::wstring name, std::vector<std::wstring>* log) : Component(owner), FLog(log) { SetName(name); }
    // The derived destructor runs before the base one, so Name() still works and an owner is
    // logged ahead of what it owns.
    ~Probe() override {
        if (FLog) FLog->push_back(L"free " + Name());
    }
    // Not owned; compared by address and cleared when the notice for that component arrives.
    Ui::Component* Watched = nullptr;
    std::vector<std::wstring> Removed;

protected:
    void Notification(Ui::Component* component, Ui::Operation operation) override {
        Component::Notification(component, operation);
        if (operation == Ui::Operation::Remove) {
            // Keeps a copy of the name, not the pointer, because the component is on its way out.
            Removed.push_back(component->Name());
            if (component == Watched) Watched = nullptr;
        }
    }

private:
    std::vector<std::wstring>* FLog;
};

}  // namespace

TEST(UiComponents, OwnerFreesWhatItOwnsLastCreatedFirst) {
    std::vector<std::wstring> log;
    auto owner = std::make_unique<Probe>(nullptr, L"Owner", &log);
    new Probe(owner.get(), L"A", &log);
    auto* b = new Probe(owner.get(), L"B", &log);
    // Owned by B, not by owner, so the owner counts three components and B has index 1, between A
    // and C.
    new Probe(b, L"B1", &log);
    new Probe(owner.get(), L"C", &log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), owner.get());
    EXPECT_EQ(b->ComponentIndex(), 1);
    owner.reset();
    // Owner logs first, then its components go in reverse order of creation, with B1 straight
    // after its own owner B.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"free Owner", L"free C", L"free B", L"free B1", L"free A"}));
}

TEST(UiComponents, AComponentFreedOnItsOwnLeavesItsOwnerAndSiblingsHear) {
    std::vector<std::wstring> log;
    Probe owner(nullptr, L"Owner", &log);
    auto* a = new Probe(&owner, L"A", &log);
    auto* b = new Probe(&owner, L"B", &log);
    // The component must take itself off the owner's list, or the owner would free it again at the
    // end of the test.
    delete a;
    EXPECT_EQ(owner.Components(), (std::vector<Ui::Component*>{b}));
    EXPECT_EQ(owner.FindComponent(L"A"), nullptr);
    // The owner's notification is passed on to what it owns.
    EXPECT_EQ(owner.Removed, (std::vector<std::wstring>{L"A"}));
    EXPECT_EQ(b->Removed, (std::vector<std::wstring>{L"A"}));
}

TEST(UiComponents, NamesAreIdentifiersUniqueAmongTheOwnersComponents) {
    Ui::Component owner;
    auto* a = new Ui::Component(&owner);
    a->SetName(L"Navigation_Next");
    EXPECT_EQ(owner.FindComponent(L"navigation_next"), a);  // ignoring case
    auto* b = new Ui::Component(&owner);
    EXPECT_THROW(b->SetName(L"NAVIGATION_NEXT"), Core::Exception);
    for (const wchar_t* bad : {L"1st", L"with space", L"dash-name", L"[[mainui@caption]]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(b->SetName(bad), Core::Exception);
        EXPECT_FALSE(Ui::IsValidComponentName(bad));
    }
    // After five refused names the component still has its old one, which is empty.
    EXPECT_EQ(b->Name(), L"");
    b->SetName(L"_Page2");
    EXPECT_EQ(owner.FindComponent(L"_page2"), b);
    b->SetName(L"");
    EXPECT_EQ(owner.FindComponent(L"_page2"), nullptr);
    EXPECT_EQ(owner.FindComponent(L""), nullptr);
    // The same name under another owner is fine.
    Ui::Component other;
    auto* c = new Ui::Component(&other);
    c->SetName(L"Navigation_Next");
    // Moving it to an owner that has the name is refused.
    EXPECT_THROW(owner.InsertComponent(c), Core::Exception);
    // A refused insert must leave the old owner in place, so that c is still freed exactly once.
    EXPECT_EQ(c->Owner(), &other);
}

TEST(UiComponents, InsertAndRemoveMoveOwnership) {
    std::vector<std::wstring> log;
    Probe first(nullptr, L"First", &log);
    auto second = std::make_unique<Probe>(nullptr, L"Second", &log);
    auto* item = new Probe(&first, L"Item", &log);
    // Takes the item straight from its first owner, with no RemoveComponent call before it.
    second->InsertComponent(item);
    EXPECT_EQ(item->Owner(), second.get());
    EXPECT_EQ(first.ComponentCount(), 0);
    second->RemoveComponent(item);
    EXPECT_EQ(item->Owner(), nullptr);
    second.reset();  // does not free what it no longer owns
    EXPECT_EQ(log, (std::vector<std::wstring>{L"free Second"}));
    // Without an owner nobody else frees the item, so the test does.
    delete item;
}

TEST(UiComponents, FreeNotificationWorksBothWaysAndNeverDangles) {
    std::vector<std::wstring> log;
    auto watcher = std::make_unique<Probe>(nullptr, L"Watcher", &log);
    auto target = std::make_unique<Probe>(nullptr, L"Target", &log);
    watcher->Watched = target.get();
    // Neither probe owns the other, so it is this request that brings the target's end to the
    // watcher.
    watcher->FreeNotification(target.get());
    target.reset();
    EXPECT_EQ(watcher->Watched, nullptr);
    EXPECT_EQ(watcher->Removed, (std::vector<std::wstring>{L"Target"}));

    // The request binds both: the watcher going first is told to the other, which then holds no
    // link back (freeing it afterwards must not reach the freed watcher).
    auto again = std::make_unique<Probe>(nullptr, L"Again", &log);
    watcher->FreeNotification(again.get());
    watcher.reset();
    EXPECT_EQ(again->Removed, (std::vector<std::wstring>{L"Watcher"}));
    again.reset();

    // Removing the request stops the notification.
    Probe a(nullptr, L"A", nullptr);
    auto b = std::make_unique<Probe>(nullptr, L"B", nullptr);
    a.FreeNotification(b.get());
    a.RemoveFreeNotification(b.get());
    // With the request withdrawn, a must hear nothing when b goes.
    b.reset();
    EXPECT_TRUE(a.Removed.empty());
}

TEST(UiComponents, NamePathAndTagArePublished) {
    Ui::Component root;
    root.SetName(L"Installer");
    auto* page = new Ui::Component(&root);
    page->SetName(L"Page_Welcome");
    EXPECT_EQ(page->NamePath(), L"Installer.Page_Welcome");
    // Five billion does not fit in 32 bits, so a Tag narrowed on the way would fail the next
    // check.
    Ui::SetPropertyValue(*page, L"Tag", std::int64_t{5'000'000'000});
    EXPECT_EQ(page->Tag(), 5'000'000'000);
    // Renaming through the property must also change what the owner finds by name.
    Ui::SetPropertyValue(*page, L"Name", L"Page_Two");
    EXPECT_EQ(root.FindComponent(L"Page_Two"), page);
}
