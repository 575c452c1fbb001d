// Predefined styles: declaration, inheritance, the control elements of a
// styles list, removal, and the attribute lookup through an element's style.

#include "ExpansionSupport.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/** "name=value" of every attribute of the element, in order. */
std::vector<std::string> AttributesOf(const rapidxml::xml_node<>* element)
{
    std::vector<std::string> list;
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        list.push_back(std::string(attribute->name()) + "=" + attribute->value());
    return list;
}

/** The "name" attributes of the element's children. */
std::vector<std::string> ChildNames(const rapidxml::xml_node<>* element)
{
    std::vector<std::string> names;
    for (const auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
        names.push_back(child->first_attribute("name")->value());
    return names;
}

std::vector<std::string> StyleNames(const ui::SShared& shared)
{
    std::vector<std::string> names;
    for (const auto& entry : shared.mPredefinedStyles)
        names.push_back(entry.first);
    return names;
}

/** A builder in macro syntax reading the "case" elements of data/styles.xml
    as styles lists. */
class Styles : public BuilderFixture
{
protected:
    Styles() : mShared(MakeBuilder().GetShared())
    {
        mShared.mMacroSyntax = true;
        mShared.mStringConstants["A"] = "";
        mShared.mStringConstants["STYLE"] = "base";
        mShared.mColourConstants["COL"] = 0xff112233u;
        mDocument = LoadFixture("styles.xml");
        mErrors = LoadFixture("styles-errors.xml");
    }

    rapidxml::xml_node<>* Case(const std::string& title) { return FindCase(*mDocument, title); }

    void Read(const std::string& title) { mBuilder->Styles().BuildPredefinedStylesNode(Case(title)); }

    rapidxml::xml_node<>* Style(const std::string& name) { return mShared.mPredefinedStyles.at(name); }

    std::string ReadError(const std::string& title)
    {
        mShared.mPredefinedStyles.clear();
        return ErrorOf([&] { mBuilder->Styles().BuildPredefinedStylesNode(FindCase(*mErrors, title)); });
    }

    ui::SShared& mShared;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mErrors;
};

TEST_F(Styles, InheritedStylesMergeAttributesAndChildrenAtDeclaration)
{
    Read("inheritance");
    EXPECT_THAT(StyleNames(mShared), ElementsAre("", "base", "derived", "third"));
    EXPECT_THAT(AttributesOf(Style("base")), ElementsAre("title=base", "w=10", "h=20"));
    EXPECT_THAT(AttributesOf(Style("derived")), ElementsAre("w=10", "h=30", "colour=red"));
    EXPECT_THAT(ChildNames(Style("derived")), ElementsAre("c1", "c2"));
    EXPECT_THAT(AttributesOf(Style("third")), ElementsAre("h=30", "colour=red", "w=5"));
    EXPECT_THAT(ChildNames(Style("third")), ElementsAre("c1", "c2"));
    EXPECT_THAT(AttributesOf(Style("")), ElementsAre("w=10", "h=20", "x=1"));
    // The declaring element keeps its own attributes.
    const auto* declaring = Case("inheritance")->first_node()->next_sibling();
    EXPECT_THAT(AttributesOf(declaring), ElementsAre("title=derived:base", "h=30", "colour=red"));
}

TEST_F(Styles, LoopsConditionsAndArraysDeclareSubstitutedCopies)
{
    Read("control");
    EXPECT_THAT(StyleNames(mShared), ElementsAre("arrp", "arrq", "positive", "s1", "s2", "s3", "yes"));
    EXPECT_THAT(AttributesOf(Style("s2")), ElementsAre("title=s2", "w=20"));
    EXPECT_THAT(AttributesOf(Style("arrq")), ElementsAre("title=arrq", "v=q"));
    EXPECT_EQ(mShared.mStringConstants.count("i"), 0u);
    EXPECT_EQ(mShared.mNumericConstants.count("i"), 0u);
}

TEST_F(Styles, FaultyStylesListsFailWithTheirTexts)
{
    struct Case
    {
        const char* title;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"if-two", "<if>: constant must evaluate to 0 or 1.("},
        {"if-negative", "<if>: constant must evaluate to 0 or 1.("},
        {"unknown-child", "predefined-styles    - Node not existing    foo("},
        {"duplicate", "Style    x already found    in predefined styles("},
        {"later-base", "Style    b not found in predefined styles so d can't inherits from("},
        {"two-colons", "Style    b:c not found in predefined styles so a can't inherits from("},
        {"trailing-colon", "Style     not found in predefined styles so a can't inherits from("},
        {"no-title", "Attribute (title) required not defined("},
        {"array-without-styles", "Node (predefined-styles) required not defined ("},
    };
    for (const Case& c : cases)
        EXPECT_THAT(ReadError(c.title), StartsWith(c.error)) << c.title;
}

TEST_F(Styles, CleaningRemovesWhatAListDeclaredSoItCanBeDeclaredAgain)
{
    Read("inheritance");
    Read("file");
    EXPECT_THAT(StyleNames(mShared),
                ElementsAre("", "base", "derived", "f1", "f2", "farrp", "fbase", "fderived", "third"));
    mBuilder->Styles().CleanPredefinedStylesFromNode(Case("file"));
    EXPECT_THAT(StyleNames(mShared), ElementsAre("", "base", "derived", "third"));
    Read("file");
    EXPECT_EQ(mShared.mPredefinedStyles.size(), 9u);
    // Style files named in the list are passed over: their styles stay.
    mBuilder->Styles().CleanPredefinedStylesFromNode(Case("clean-with-include"));
    EXPECT_EQ(mShared.mPredefinedStyles.count("fbase"), 0u);
    EXPECT_EQ(mShared.mPredefinedStyles.size(), 8u);
}

TEST_F(Styles, AttributesComeFromTheElementThenItsStyle)
{
    Read("inheritance");
    const auto* own = Case("elements")->first_node("e");
    const auto* byMacro = own->next_sibling("e");
    const auto* plain = byMacro->next_sibling("e");
    const auto* unknown = plain->next_sibling("e");
    EXPECT_STREQ(mBuilder->Styles().FindAttribute(own, "w")->value(), "99");
    EXPECT_STREQ(mBuilder->Styles().FindAttribute(own, "h")->value(), "30");
    EXPECT_EQ(mBuilder->Styles().FindAttribute(own, "absent"), nullptr);
    EXPECT_EQ(mBuilder->Styles().GetPredefinedStyle(byMacro), Style("base"));
    EXPECT_STREQ(mBuilder->Styles().FindAttribute(byMacro, "h")->value(), "20");
    EXPECT_EQ(mBuilder->Styles().GetPredefinedStyle(plain), nullptr);
    EXPECT_EQ(mBuilder->Styles().FindAttribute(plain, "w"), nullptr);
    EXPECT_THAT(ErrorOf([&] { mBuilder->Styles().FindAttribute(unknown, "w"); }),
                StartsWith("Style nope not existing("));
    EXPECT_THAT(ErrorOf([&] { mBuilder->Styles().FindAttribute(nullptr, "w"); }),
                StartsWith("Node null when accessing to attribute w("));
    // The raw lookup does not substitute.
    EXPECT_THAT(ErrorOf([&] {
                    ui::UIBuilderUtils::FindStyleNode(byMacro->first_attribute("predefined-style"),
                                                      mShared.mPredefinedStyles);
                }),
                StartsWith("Style ${STYLE} not existing("));
}

TEST_F(Styles, ListAttributesSplitAtEverySeparator)
{
    const auto* element = Case("elements")->last_node("e");
    EXPECT_THAT(ui::UIBuilderUtils::GetAttributeList(mShared, "list", element, nullptr, ",; "),
                ElementsAre("a", "b", "c"));
    EXPECT_THAT(ui::UIBuilderUtils::GetAttributeList(mShared, "absent", element, nullptr, ","), IsEmpty());
    EXPECT_THAT(ui::UIBuilderUtils::GetColourList(mShared, "colours", element, nullptr, " "),
                ElementsAre(0xff000000u, 0xff112233u));
}

TEST(StyleCopies, CopiesSubstituteAttributeValuesInPlainSyntax)
{
    Quilvane::ParsedXmlDocument source(std::string("<s a=\"W\" b=\"x-W\"><c d=\"W\"><e/></c></s>"), false, "s");
    rapidxml::xml_document<> target;
    const std::map<std::string, std::string> constants = {{"W", "10"}};
    auto* copy =
        ui::BuilderStyles::CopyNodeWithSubstitution(target, "copy", nullptr, source.FirstNode(), constants, false);
    EXPECT_STREQ(copy->name(), "copy");
    EXPECT_THAT(AttributesOf(copy), ElementsAre("a=10", "b=x-10"));
    EXPECT_THAT(AttributesOf(copy->first_node("c")), ElementsAre("d=10"));
    EXPECT_NE(copy->first_node("c")->first_node("e"), nullptr);
}

class StyleBuilds : public BuilderFixture
{
};

TEST_F(StyleBuilds, FaultInTheStylesListFailsTheBuild)
{
    EXPECT_FALSE(Build("styles-unknown-child.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                StartsWith("[XML] Error on parse file styles-unknown-child.xml : predefined-styles    - Node not "
                           "existing    foo("));
}
} // namespace

namespace
{
TEST_F(StyleBuilds, StyleFileThatIncludesItselfEndsTheBuild)
{
    EXPECT_FALSE(Build("styles-self-include.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(), ::testing::HasSubstr("styles-self-include-file.xml includes itself"));
}
} // namespace
