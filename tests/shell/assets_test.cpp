/*
 * Checks that the page files built into the program are found by request path, that other paths
 * give nullptr, and that the content type follows the file extension.
 */
#include <gtest/gtest.h>

#include "shell/assets.hpp"

using namespace vm::shell;

namespace {

TEST(Assets, ThePageIsBuiltInAndFoundByItsAddress) {
    const Asset* page = find_asset("/index.html");
    ASSERT_NE(page, nullptr);
    // The same pointer is expected, so both short forms lead to the one embedded page.
    EXPECT_EQ(find_asset("/"), page);
    EXPECT_EQ(find_asset(""), page);
    EXPECT_NE(page->content.find("<html"), std::string_view::npos);
    // Every page asset it names is there too.
    for (const Asset& a : embedded_assets()) EXPECT_EQ(find_asset("/" + std::string(a.path)), &a);
}

TEST(Assets, UnknownAndEscapingPathsAreNotFound) {
    EXPECT_EQ(find_asset("/missing.js"), nullptr);
    // Neither dot segments nor a query string are resolved before the lookup.
    EXPECT_EQ(find_asset("/../index.html"), nullptr);
    EXPECT_EQ(find_asset("/index.html?repo=ab"), nullptr);
}

TEST(Assets, TypesFollowTheExtension) {
    EXPECT_EQ(mime_type("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(mime_type("assets/index-1a.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(mime_type("assets/x.css"), "text/css; charset=utf-8");
    EXPECT_EQ(mime_type("fonts/a.woff2"), "font/woff2");
    // Without a known extension the type falls back to plain bytes.
    EXPECT_EQ(mime_type("blob"), "application/octet-stream");
}

} // namespace
