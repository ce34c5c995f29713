// The file commands as the interface calls them: names, argument keys and kinds, encoded results.
#include <gtest/gtest.h>

#include "core/registry/registry.hpp"
#include "tests/files/repo_fixture.hpp"

namespace vm::test {
namespace {

// Commands are compared by position, so the order of registration counts as well as the names.
// Swapping two registrations fails here even though both commands still exist.
TEST(FilesRegistration, RegistersEachCommandWithItsKeysAndKinds) {
    CommandTable t;
    register_files_commands(t);
    // The optional kinds appear below for knownHash, searchId and searchRun, and the other keys
    // take plain text or a boolean.
    const auto T = ParamKind::Text, B = ParamKind::Boolean, O = ParamKind::OptionalText,
               N = ParamKind::OptionalCount;
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, ParamKind>>>> expected = {
        {"list_tree", {{"repoPath", T}}},
        {"list_tree_if_changed", {{"repoPath", T}, {"knownHash", O}}},
        {"get_file_content", {{"repoPath", T}, {"path", T}}},
        {"write_file", {{"repoPath", T}, {"path", T}, {"content", T}}},
        {"create_file", {{"repoPath", T}, {"path", T}}},
        {"create_dir", {{"repoPath", T}, {"path", T}}},
        {"rename_path", {{"repoPath", T}, {"from", T}, {"to", T}}},
        {"delete_path", {{"repoPath", T}, {"path", T}}},
        {"duplicate_path", {{"repoPath", T}, {"path", T}}},
        {"restore_path", {{"repoPath", T}, {"path", T}}},
        {"grep_repo", {{"repoPath", T}, {"query", T}, {"caseSensitive", B}, {"regex", B}, {"wholeWord", B}, {"searchId", O}, {"searchRun", N}}},
    };
    // The size checks are fatal because the loops below index both lists with the same counter,
    // and a shorter list would be read past its end.
    ASSERT_EQ(t.commands().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Command& c = t.commands()[i];
        EXPECT_EQ(c.name, expected[i].first);
        EXPECT_EQ(c.thread, CommandThread::Pool);
        ASSERT_EQ(c.params.size(), expected[i].second.size()) << c.name;
        for (std::size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(c.params[k].key, expected[i].second[k].first) << c.name;
            EXPECT_EQ(c.params[k].kind, expected[i].second[k].second) << c.name;
        }
    }
}

class FilesThroughTable : public RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        register_files_commands(table);
    }
    // The arguments arrive by value, so the repository path can be added without touching the
    // caller's object. A command with no other argument passes an empty object.
    Outcome call(const std::string& name, Json args) {
        args["repoPath"] = repo;
        return table.invoke(name, args, runner);
    }
    CommandTable table;
};

// The steps share one repository and build on each other: the copy made in the second step is
// read, found by the search, and then removed before the tree is listed.
TEST_F(FilesThroughTable, AnswersNullTextRecordsAndErrorObjects) {
    Outcome r = call("write_file", {{"path", "a.txt"}, {"content", "hello\n"}});
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_TRUE(r.value.is_null());

    r = call("duplicate_path", {{"path", "a.txt"}});
    EXPECT_EQ(r.value, Json("a copy.txt"));

    r = call("get_file_content", {{"path", "a copy.txt"}});
    // Comparing the dumped text fixes key order and explicit nulls too. The size is 6 because the
    // line feed counts with the five letters.
    EXPECT_EQ(r.value.dump(),
              R"({"kind":"text","text":"hello\n","data_url":null,"mime":null,"ext":"txt","size":6,"no_final_newline":false})");

    // HELLO matches hello because case is ignored. The copy comes first, as a space sorts before a
    // full stop.
    r = call("grep_repo", {{"query", "HELLO"}, {"caseSensitive", false}, {"regex", false}, {"wholeWord", true}});
    EXPECT_EQ(r.value.dump(),
              R"({"hits":[{"path":"a copy.txt","line":1,"text":"hello"},{"path":"a.txt","line":1,"text":"hello"}],"truncated":false,"files":2})");

    // Nothing has been committed, so there is no earlier content to bring back and restoring the
    // copy deletes it. The listing that follows therefore holds a.txt alone.
    r = call("restore_path", {{"path", "a copy.txt"}});
    EXPECT_EQ(r.value.dump(), R"({"action":"removed"})");

    r = call("list_tree", Json::object());
    EXPECT_EQ(r.value.dump(), R"([{"path":"a.txt","status":"?","ignored":false,"is_dir":false}])");

    // A failing command still fills the value, here with the error object, while ok turns false.
    r = call("create_dir", {{"path", ".git/x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value.dump(), R"({"kind":"parse","message":"Could not parse git output: refusing to modify the .git directory"})");
}

} // namespace
} // namespace vm::test
