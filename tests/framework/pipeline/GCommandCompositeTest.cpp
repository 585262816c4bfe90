// The in-memory command list: which child operations it passes on to its list, refused children,
// iteration, MakeUnique and its stored form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GMarkerCommands.h"
#include "framework/pipeline/GPageCommand.h"
#include "tests/support/FwPersistHarness.h"

namespace {

namespace classid = vel::classid;

// { page start (key 1), null command (key 2), { page end (key 3) } }
GCommandComposite* Page() {
  // Keys 10 for the outer list and 20 for the inner one; the tests below lean on this exact shape:
  // three direct children, five objects counting the list itself, and keys 1 to 3 each used once.
  auto* composite = new GCommandComposite(10);
  composite->Add(new GPageStart(1));
  composite->Add(new GNullCommand(2));
  auto* inner = new GCommandComposite(20);
  inner->Add(new GPageEnd(3));
  composite->Add(inner);
  return composite;
}

// Three samples under the composite's class id: an empty list, the nested Page tree, and a list
// with a state bundle keyed 244 whose one child is passed to Add twice, so the stored form has to
// write one object reached from two places.
FW_PERSIST_SAMPLES(classid::kGCommandComposite,
                   {{"command composite empty", [] { return new GCommandComposite; }},
                    {"command composite page", [] { return Page(); }},
                    {"command composite bundle and a shared child", [] {
                       auto* composite = new GCommandComposite(new GState(244), 1);
                       auto* child = new GNullCommand(4);
                       composite->Add(child);
                       composite->Add(child);
                       return composite;
                     }}});

// A command that counts its MakeUnique calls.
class CountingCommand : public GNullCommand {
 public:
  // The vector belongs to the test and must outlive the command.
  explicit CountingCommand(std::vector<int>* calls, int id) : calls_(calls), id_(id) {}
  // Each call appends the id, so the vector's order is the order in which the calls came.
  void MakeUnique() override { calls_->push_back(id_); }

 private:
  std::vector<int>* calls_;
  int id_;
};

TEST(GCommandCompositeTest, PassesOnTheChildOperationsItLists) {
  std::unique_ptr<GCommandComposite> page(Page());
  // Count sees only the direct children: the page start, the null command and the inner list.
  EXPECT_EQ(page->Count(), 3u);
  EXPECT_EQ(page->TotalCount(), 5u);  // the list, two leaves, the inner list and its child
  // The composite hands out its own child list as its composite view, so list operations and the
  // command work on the same storage.
  EXPECT_EQ(page->AsComposite(), &page->Children());

  // Key 3 exists only inside the inner list, so a hit shows that the key search goes down into
  // nested lists.
  EXPECT_EQ(page->FindByKey(3)->IsA(), classid::kGPageEnd);
  EXPECT_EQ(page->FindByClassId(classid::kGNullCommand), page->Children().ChildAt(1));
  // Both page commands are of kind 708, yet the outer page start comes back, so the outer match is
  // reported before the nested one.
  EXPECT_EQ(page->FindKindOf(708), page->Children().ChildAt(0));
  GNullCommand probe(2);
  // The probe is a separate object with key 2; the result is the list's own child, so FindEqual
  // matches by value and returns the stored object.
  EXPECT_EQ(page->FindEqual(&probe), page->Children().ChildAt(1));
  // The find-all calls return a new collection that the caller owns and frees; here it holds the
  // outer page start and the inner page end.
  std::unique_ptr<GBaseObject> pages(page->FindAllKindOf(708));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->Count(), 2u);
  std::unique_ptr<GBaseObject> by_key(page->FindAllByKey(1));
  ASSERT_NE(by_key, nullptr);
  EXPECT_EQ(by_key->Count(), 1u);
  std::unique_ptr<GBaseObject> by_class(page->FindAllByClassId(classid::kGPageEnd));
  ASSERT_NE(by_class, nullptr);
  MPersistentComposite collection;
  page->CollectByKey(2, &collection);
  page->CollectByClassId(classid::kGPageStart, &collection);
  page->CollectKindOf(classid::kGPageCommand, &collection);
  // Key 2 adds the null command, the class id adds the page start, and the kind adds the page
  // start and the page end: 1 + 1 + 2 = 4, so an object collected twice is counted twice.
  EXPECT_EQ(collection.Count(), 4u);

  const GPageEnd replacement(7);
  // Each Replace call answers how many children it replaced; afterwards slot 1 has the
  // replacement's class, page end, in place of the null command.
  EXPECT_EQ(page->ReplaceByKey(2, &replacement), 1);
  EXPECT_EQ(page->Children().ChildAt(1)->IsA(), classid::kGPageEnd);
  EXPECT_EQ(page->ReplaceByClassId(classid::kGPageStart, &replacement), 1);
  // By now both direct children 0 and 1 are page commands, yet the answer is 1, so this call
  // replaces only one of them.
  EXPECT_EQ(page->ReplaceKindOf(classid::kGPageCommand, &probe), 1);
  // With the inner list itself as the pattern, ReplaceEqual replaces that one slot.
  EXPECT_EQ(page->ReplaceEqual(page->Children().ChildAt(2), &probe), 1);

  // Removed children come back to the caller to own; after two removals, one of the three children
  // is left.
  std::unique_ptr<GBaseObject> removed(page->RemoveByKey(2));
  ASSERT_NE(removed, nullptr);
  removed.reset(page->RemoveByClassId(classid::kGPageEnd));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(page->Count(), 1u);
  // RemoveObject goes by the object's address, here the last remaining child.
  removed.reset(page->RemoveObject(page->Children().ChildAt(0)));
  EXPECT_EQ(page->Count(), 0u);
}

TEST(GCommandCompositeTest, KeepsTheLeafBehaviourForTheRest) {
  std::unique_ptr<GCommandComposite> page(Page());
  // Clear and the counted-reference operations are not passed on to the list: all three children
  // stay, the Get and Remove forms answer false, the Replace forms answer 0, and Add and Prepend
  // change no count.
  page->Clear();
  EXPECT_EQ(page->Count(), 3u);
  EXPECT_FALSE(page->GetRefByKey(1));
  EXPECT_FALSE(page->GetRefByClassId(classid::kGPageStart));
  EXPECT_FALSE(page->GetRefEqual(page->Children().ChildAt(0)));
  page->AddRef(GCountedPtr(new GNullCommand));
  page->PrependRef(GCountedPtr(new GNullCommand));
  EXPECT_EQ(page->Count(), 3u);
  EXPECT_FALSE(page->RemoveRefEqual(page->Children().ChildAt(0)));
  EXPECT_FALSE(page->RemoveRefByKey(1));
  EXPECT_FALSE(page->RemoveRefByClassId(classid::kGPageStart));
  EXPECT_EQ(page->ReplaceRefByKey(1, GCountedPtr(new GNullCommand)), 0);
  EXPECT_EQ(page->ReplaceRefByClassId(classid::kGPageStart, GCountedPtr(new GNullCommand)), 0);
  EXPECT_EQ(page->Count(), 3u);
}

TEST(GCommandCompositeTest, TakesOnlyCommands) {
  GCommandComposite composite;
  composite.Add(new GValueAttribute(1, 2));  // destroyed (AddressSanitizer reports a leak)
  composite.Prepend(new GState(3));
  // Null, a value attribute and a state are all refused, so nothing reaches the list.
  composite.Add(nullptr);
  EXPECT_EQ(composite.Count(), 0u);

  auto* held = new GValueAttribute(1, 2);
  const GCountedPtr keep(held);
  // An object already held by a counted pointer is refused too, but it is left alive for its
  // holder; a References of 0 means keep is its one holder.
  composite.Add(held);
  EXPECT_EQ(held->References(), 0);  // alive, not added

  auto* first = new GPageEnd;
  composite.Add(first);
  // Prepend puts the page start ahead of the page end that was added first, which moves to index
  // 1.
  composite.Prepend(new GPageStart);
  ASSERT_EQ(composite.Count(), 2u);
  EXPECT_EQ(composite.Children().ChildAt(0)->IsA(), classid::kGPageStart);
  EXPECT_EQ(composite.Children().ChildAt(1), first);
}

TEST(GCommandCompositeTest, IteratesFromBeforeTheFirstChildToMinusOne) {
  std::unique_ptr<GCommandComposite> page(Page());
  std::unique_ptr<GIterator> it(page->CreateIterator());
  // A new iterator stands before the first child, so Current is null until the first Advance.
  EXPECT_EQ(it->Current(), nullptr);
  std::vector<GBaseObject*> seen;
  // Advance answers nonzero while it has moved onto a child, and 0 once it has passed the last
  // one.
  while (it->Advance() != 0) {
    seen.push_back(it->Current());
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], page->Children().ChildAt(0));
  EXPECT_EQ(it->Current(), nullptr);
  EXPECT_EQ(it->Advance(), 1);  // starts over from -1
  EXPECT_EQ(it->Current(), seen[0]);

  GCommandComposite empty;
  std::unique_ptr<GIterator> none(empty.CreateIterator());
  // On an empty list the first Advance already answers 0.
  EXPECT_EQ(none->Advance(), 0);
}

TEST(GCommandCompositeTest, MakeUniqueReachesEveryChildInOrder) {
  std::vector<int> calls;
  GCommandComposite empty;
  // MakeUnique on an empty list must simply return.
  empty.MakeUnique();
  GCommandComposite composite;
  composite.Add(new CountingCommand(&calls, 1));
  composite.Add(new CountingCommand(&calls, 2));
  composite.Add(new CountingCommand(&calls, 3));
  composite.MakeUnique();
  // Each child got MakeUnique exactly once, in the order the children were added.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(GCommandCompositeTest, EqualityComparesBundleAndChildren) {
  std::unique_ptr<GCommandComposite> a(Page());
  std::unique_ptr<GCommandComposite> b(Page());
  // Two separate builds of Page compare equal, so children are compared by value, not by address.
  EXPECT_TRUE(a->IsSameKey(b.get()));
  b->Add(new GNullCommand);
  // One extra child on one side is enough to make the lists differ.
  EXPECT_FALSE(a->IsSameKey(b.get()));
  GCommandComposite with_bundle(new GState(1), 10);
  GCommandComposite without(10);
  // Both have key 10, but only one has a bundle: the bundle takes part in equality.
  EXPECT_FALSE(with_bundle.IsSameKey(&without));
  // A copy shares the children.
  GCommandComposite copy(*a);
  // Both lists point at the same first child object.
  EXPECT_EQ(copy.Children().ChildAt(0), a->Children().ChildAt(0));
  EXPECT_TRUE(copy.IsSameKey(a.get()));
}

TEST(GCommandCompositeTest, ARestoredListOfNonCommandsFails) {
  // A list whose child is a state: saved from an embedded list we can fill directly is not
  // possible, so write the composite with a command child and swap the child's class id.
  GCommandComposite composite;
  composite.Add(new GPageStart);
  vel::test::Bytes bytes = vel::test::SaveGraph(vel::test::Carrier::kFile, &composite);
  // magic 4, id 2, root 12, version 4, nil bundle 6, version 4, list id 2, list contents 20,
  // then the child's class id.
  const std::size_t child_at = 4 + 2 + 12 + 4 + 6 + 4 + 2 + 20;
  ASSERT_EQ(bytes[child_at], 0xC5);  // 709
  // The page start's record reads as a state: its root part, then fields a state reads.
  bytes[child_at] = 0xF6;
  GCommandComposite target;
  const vel::test::Restored restored =
      vel::test::RestoreInto(vel::test::Carrier::kFile, bytes, target);
  // The restore reports failure and adds nothing to the target, which stays an empty list.
  EXPECT_TRUE(restored.failed);
  EXPECT_EQ(target.Count(), 0u);
}

}  // namespace
