// The column browser's tree: depths follow parents, same-named children,
// paths and index paths, the browsing order of Next, Previous and Step with
// and without rotation (folders without children skipped), random leaves,
// pruning and the regroup moves.

#include "MultiColumnBrowser/MCBTreeNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MCBTreeNodeTest
{
using Quilvane::JuceQuilvaneLib::MCBTreeNode;
using Node = std::unique_ptr<MCBTreeNode>;

Node Leaf(const std::string& name)
{
    return std::make_unique<MCBTreeNode>(name, true);
}

Node Folder(const std::string& name, std::vector<Node> children = {})
{
    auto folder = std::make_unique<MCBTreeNode>(name, false);
    for (auto& child : children)
        folder->AddChild(child);
    return folder;
}

Node Root(std::vector<Node> children)
{
    auto root = std::make_unique<MCBTreeNode>("", false);
    root->SetDepth(-1);
    for (auto& child : children)
        root->AddChild(child);
    return root;
}

std::vector<Node> List(Node a, Node b = nullptr, Node c = nullptr, Node d = nullptr)
{
    std::vector<Node> list;
    for (Node* n : {&a, &b, &c, &d})
        if (*n)
            list.push_back(std::move(*n));
    return list;
}

std::string NameOf(const MCBTreeNode* node)
{
    return node != nullptr ? std::string(node->GetName()) : std::string("(null)");
}

std::vector<std::string> ChildNames(const MCBTreeNode& folder)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < folder.GetChildCount(); ++i)
    {
        const auto* child = folder.GetChild(i);
        names.push_back(NameOf(child));
        if (child != nullptr)
        {
            EXPECT_EQ(child->GetIndex(), i) << names.back();
        }
    }
    return names;
}

// Bass (Deep: d1 d2, Empty, Sub: s1), Keys (k1, k2), Pads (empty), Lead (l1)
Node Sample()
{
    return Root(List(Folder("Bass", List(Folder("Deep", List(Leaf("d1"), Leaf("d2"))), Folder("Empty"),
                                         Folder("Sub", List(Leaf("s1"))))),
                     Folder("Keys", List(Leaf("k1"), Leaf("k2"))), Folder("Pads"), Folder("Lead", List(Leaf("l1")))));
}

TEST(MCBTreeNodeTest, DepthsFollowTheParentWhereverASubtreeIsAdded)
{
    auto root = Root(List(Folder("A", List(Folder("B", List(Folder("C")))))));
    auto* c = root->FindByPath("A/B/C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(root->FindByPath("A")->GetDepth(), 0);
    EXPECT_EQ(c->GetDepth(), 2);
    c->AddChild(Folder("D", List(Leaf("e"), Folder("F", List(Leaf("g"))))));
    EXPECT_EQ(c->FindByPath("D")->GetDepth(), 3);
    EXPECT_EQ(c->FindByPath("D/e")->GetDepth(), 4);
    EXPECT_EQ(c->FindByPath("D/F/g")->GetDepth(), 5);
    EXPECT_EQ(root->FindByPath("/A//B/C/D/F/g/"), c->FindByPath("D/F/g"));
    EXPECT_EQ(root->FindByPath("//"), root.get());
    EXPECT_EQ(root->FindByPath("A/X"), nullptr);
    EXPECT_EQ(c->FindByPath("D/F/g")->GetIndexPath(), (std::vector<std::uint64_t>{0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(root->GetIndexPath().empty());
}

TEST(MCBTreeNodeTest, ALeafTakesNoChild)
{
    auto leaf = Leaf("x");
    auto child = Leaf("y");
    try
    {
        leaf->AddChild(child);
    }
    catch (const std::logic_error&)
    {
    }
    EXPECT_EQ(leaf->GetChildCount(), 0u);
}

TEST(MCBTreeNodeTest, SameNamedChildrenAreBothListedAndTheLastIsFound)
{
    auto root = Root(List(Leaf("x"), Leaf("x")));
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(root->FindByPath("x"), root->GetChild(1));
}

TEST(MCBTreeNodeTest, PathsJoinSegmentsDirectly)
{
    auto root = std::make_unique<MCBTreeNode>("root", "/r/", false);
    root->AddChild(std::make_unique<MCBTreeNode>("Bass", "bass", false));
    root->FindByPath("Bass")->AddChild(std::make_unique<MCBTreeNode>("Sub", ".sub", true));
    EXPECT_EQ(root->FindByPath("Bass/Sub")->GetPath(false), "/r/bass.sub");
}

TEST(MCBTreeNodeTest, RemovingAChildRenumbersItsSiblings)
{
    auto root = Root(List(Leaf("a"), Leaf("b"), Leaf("c")));
    root->RemoveChildAt(7);
    root->RemoveChildAt(1);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(root->FindByPath("b"), nullptr);
}

TEST(MCBTreeNodeTest, TheBrowsingOrderWalksTheTree)
{
    struct Case
    {
        std::string from;
        bool forward;
        bool rotate;
        std::string expected;
    };
    const Case cases[] = {
        {"Bass/Deep/d1", true, false, "d2"},
        // From the last child of a folder to the first of the next one that
        // holds children, on the same column.
        {"Bass/Deep/d2", true, false, "s1"},
        {"Bass/Deep/d2", true, true, "d1"},
        {"Bass/Sub/s1", true, false, "k1"},
        {"Keys/k2", true, false, "l1"},
        // The end of the tree wraps to the first node of the same depth.
        {"Lead/l1", true, false, "Deep"},
        {"Lead", true, false, "Bass"},
        {"Lead", true, true, "Bass"},
        // Folders without children are skipped between siblings.
        {"Bass/Deep", true, true, "Sub"},
        {"Keys", true, false, "Lead"},
        {"Lead", false, false, "Keys"},
        {"Bass/Sub", false, true, "Deep"},
        {"Bass/Deep", false, true, "Sub"},
        {"Keys/k1", false, false, "Sub"},
        {"Bass/Deep/d1", false, true, "d2"},
        // The start of the tree wraps back to the last node of the depth.
        {"Bass", false, false, "Lead"},
        {"Bass/Deep/d1", false, false, "l1"},
    };
    auto root = Sample();
    for (const auto& c : cases)
    {
        auto* from = root->FindByPath(c.from);
        ASSERT_NE(from, nullptr) << c.from;
        auto* got = c.forward ? from->GetNext(c.rotate) : from->GetPrevious(c.rotate);
        EXPECT_EQ(NameOf(got), c.expected)
            << c.from << (c.forward ? " next" : " previous") << (c.rotate ? " rotating" : "");
    }
    EXPECT_EQ(root->GetNext(false), nullptr);
}

TEST(MCBTreeNodeTest, AWalkAmongFoldersWithoutChildrenGivesNull)
{
    auto root = Root(List(Folder("A"), Folder("B")));
    for (const bool rotate : {false, true})
    {
        EXPECT_EQ(root->FindByPath("A")->GetNext(rotate), nullptr) << rotate;
        EXPECT_EQ(root->FindByPath("B")->GetPrevious(rotate), nullptr) << rotate;
    }
}

TEST(MCBTreeNodeTest, StepRepeatsTheWalkAndCanDescendToALeaf)
{
    auto root = Sample();
    auto* d1 = root->FindByPath("Bass/Deep/d1");
    EXPECT_EQ(NameOf(d1->Step(3, true, true, false)), "d2");
    EXPECT_EQ(d1->Step(0, true, false, false), d1);
    EXPECT_EQ(NameOf(d1->Step(4, true, false, false)), "k2");
    EXPECT_EQ(NameOf(root->FindByPath("Bass")->Step(1, true, false, true)), "k1");
    EXPECT_EQ(NameOf(root->FindByPath("Keys")->Step(1, false, false, true)), "s1");
    EXPECT_EQ(root->Step(1, true, false, true), root.get());

    auto single = Root(List(Leaf("only")));
    auto* only = single->FindByPath("only");
    for (const std::size_t count : {1u, 2u, 5u})
        EXPECT_EQ(only->Step(count, true, false, false), only) << count;
}

TEST(MCBTreeNodeTest, ARandomLeafComesFromTheGivenNodes)
{
    auto root = Sample();
    const std::vector<MCBTreeNode*> keys = {root->FindByPath("Keys")};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(root->FindByPath("Keys"), MCBTreeNode::PickRandomLeaf(keys)->GetParent());
    EXPECT_EQ(MCBTreeNode::PickRandomLeaf({root->FindByPath("Pads"), root->FindByPath("Bass/Empty")}), nullptr);
    EXPECT_TRUE(root->AnyDescendant([](const MCBTreeNode& n) { return n.GetName() == "s1"; }));
    EXPECT_FALSE(root->FindByPath("Keys")->AnyDescendant([](const MCBTreeNode& n) { return n.GetName() == "Keys"; }));
}

TEST(MCBTreeNodeTest, PruningDropsFoldersWithoutChildren)
{
    auto root = Sample();
    root->PruneEmptyChildren();
    root->FindByPath("Bass")->PruneEmptyChildren();
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"Bass", "Keys", "Lead"}));
    EXPECT_EQ(ChildNames(*root->FindByPath("Bass")), (std::vector<std::string>{"Deep", "Sub"}));
    EXPECT_EQ(root->FindByPath("Pads"), nullptr);
    EXPECT_EQ(root->FindByPath("Bass/Empty"), nullptr);
}

TEST(MCBTreeNodeTest, APrefixGroupMovesAndRenamesTheChildren)
{
    auto root = Root(List(Folder("Synth", List(Leaf("Bass_A"), Leaf("BassBB"), Leaf("Bas"), Leaf("Bass")))));
    root->GroupChildrenByPrefix({{"Synth", {{"Low/Bass", "Bass"}}}, {"Missing", {{"X", "B"}}}});
    EXPECT_EQ(ChildNames(*root->FindByPath("Synth")), (std::vector<std::string>{"Bas"}));
    auto* group = root->FindByPath("Low/Bass");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ChildNames(*group), (std::vector<std::string>{"A", "B", "Bass"}));
    EXPECT_EQ(group->GetDepth(), 1);
    EXPECT_EQ(group->FindByPath("B")->GetDepth(), 2);
    EXPECT_TRUE(group->FindByPath("A")->IsRelocated());
    EXPECT_EQ(group->FindByPath("A")->GetPathSegment(), "Synth/Bass_A");
}

TEST(MCBTreeNodeTest, RegroupRulesMoveDeleteAndGroupUnderTheRoot)
{
    auto root =
        Root(List(Folder("Bass", List(Leaf("a"), Leaf("b"), Leaf("c"))), Folder("Old", List(Leaf("x"), Leaf("y"))),
                  Folder("Wide", List(Leaf("w1"), Leaf("w2"))), Leaf("top")));
    root->ApplyRegroupEntries({
        {"Bass", {{"a", "##LEGACY"}, {"b", "Groups/B"}, {"", "Groups/None"}, {"zz", "Groups/Z"}}},
        {"Missing", {{"c", "Elsewhere"}}},
        {"Bass", {{"Old/*", "##LEGACY"}}},
        {"##ROOT", {{"top", "Tops"}, {"Wide/*", "Spread"}}},
    });
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"Bass", "Groups", "Tops", "Spread"}));
    EXPECT_EQ(ChildNames(*root->FindByPath("Bass")), (std::vector<std::string>{"c"}));
    // Groups that found no child stay until their own parent is pruned.
    EXPECT_EQ(ChildNames(*root->FindByPath("Groups")), (std::vector<std::string>{"B", "None", "Z"}));
    EXPECT_EQ(ChildNames(*root->FindByPath("Spread")), (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(root->FindByPath("Spread/w1")->GetPathSegment(), "Wide/w1");
    EXPECT_NE(root->FindByPath("Groups/B/b"), nullptr);
    // Taken from the root itself, a node keeps its own segment.
    EXPECT_EQ(root->FindByPath("Tops/top")->GetPathSegment(), "top");
}

TEST(MCBTreeNodeTest, ANodeIsNotMovedIntoItself)
{
    auto root = Root(List(Folder("Keys", List(Leaf("k1")))));
    EXPECT_EQ(MCBTreeNode::MoveChildToGroup(*root, *root, "Keys/Acoustic", "Keys"), nullptr);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"Keys"}));
    EXPECT_NE(root->FindByPath("Keys/k1"), nullptr);
}
} // namespace MCBTreeNodeTest
