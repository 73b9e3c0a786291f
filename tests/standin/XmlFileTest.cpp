#include <kitInstallation.h>
#include <tinyxml.h>

#include "support/Fixture.h"
#include "support/TestFiles.h"

namespace oxel::test {
namespace {

class XmlFile : public Fixture {
protected:
    bool Loads(const std::string& xml) const {
        TiXmlDocument document;
        return TiXmlLoadFile(document, MakeFile(Root() + TEXT("file.xml"), xml).c_str());
    }
};

TEST_F(XmlFile, EveryKindOfMarkupLoads) {
    EXPECT_TRUE(Loads(R"(<?xml version="1.0" encoding="utf-8" ?><!-- &# <a> -->)"
                      R"(<a b="it's > &#65;"><c/>&#x4a;&amp;<![CDATA[&# </a>]]></a>)"));
}

TEST_F(XmlFile, NestingCannotBeHiddenBehindEndTagsThatTheParserSkips) {
    for (const char* level :
         {"<a>", "<a>&#x</a>x41;", "<a>&#</a>#65;", R"(<a b="&#x"/>x41;">)", R"(<a><?xml b="c version="></a>"?>)"}) {
        std::string xml;
        for (int i = 0; i < 200'000; ++i) {
            xml += level;
        }
        EXPECT_FALSE(Loads(xml)) << level;
    }
}

}  // namespace
}  // namespace oxel::test
