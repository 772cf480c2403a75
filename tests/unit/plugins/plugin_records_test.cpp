/*
 * Checks the plugin record layer from both directions: manifests are read from JSON objects or
 * positional arrays and written back in compact or indented form, callout icons round-trip by
 * name, validate_plugin_manifest reports the first broken rule, and preferences read and write
 * their set of enabled ids. Reading cases go through read_result, which turns a parsed manifest
 * back into compact text, so every success and every failure is compared as one string. Each
 * validation case starts from sample_manifest and applies one change function, so it differs from
 * a valid manifest only in what it alters.
 */
#include "plugins/plugin_records.h"

#include <gtest/gtest.h>

#include "plugins/plugin_preferences.h"
#include "plugins/plugin_validation.h"
#include "records/record_reader.h"

namespace orvane {
namespace {

// A manifest that passes validation unchanged (the Valid case expects no message) and holds
// exactly one callout, so cases that edit callouts[0] always have an element to change.
PluginManifest sample_manifest() {
  PluginManifest manifest;
  manifest.schema_version = 1;
  manifest.id = "callouts";
  manifest.name = "Callouts";
  manifest.version = "1.0.0";
  manifest.description = "Adds callouts";
  manifest.author = "Orvane";
  manifest.contributes.callouts = {{"tip", "Tip", CalloutIcon::kTip, {16, 185, 129}}};
  return manifest;
}

// The six required manifest keys without braces, so a case can wrap them in braces alone or append
// a contributes member after the last value; column numbers in those cases include its length,
// e.g. the null after contributes ends at column 150.
constexpr const char* kHead =
    R"("schemaVersion": 1, "id": "callouts", "name": "Callouts", "version": "1.0.0", )"
    R"("description": "Adds callouts", "author": "Orvane")";

// Returns the error text on failure and the compact re-serialization on success, so inputs with
// different spacing, an icon in object form or an absent contributes member all reduce to the same
// expected text.
std::string read_result(const std::string& bytes) {
  auto manifest = deserialize_plugin_manifest(bytes);
  if (!manifest) return manifest.error();
  return serialize_plugin_manifest(*manifest);
}

struct ManifestCase {
  const char* name;
  std::string bytes;
  std::string expected;  // the compact form read, or the failure message
};

class ManifestReader : public ::testing::TestWithParam<ManifestCase> {};

// One comparison covers both outcomes: a success with the wrong manifest and a failure with the
// wrong message fail the same way.
TEST_P(ManifestReader, ReadsOptionalKeysOnlyWhenAbsent) { EXPECT_EQ(read_result(GetParam().bytes), GetParam().expected); }

// The compact form of sample_manifest without its callout: keys in declaration order, no spaces,
// and contributes written with an empty callouts array even when the input left it out.
const std::string kNoCallouts =
    R"({"schemaVersion":1,"id":"callouts","name":"Callouts","version":"1.0.0","description":"Adds callouts",)"
    R"("author":"Orvane","contributes":{"callouts":[]}})";

// Absent contributes and an empty contributes object both read as no callouts, while an explicit
// null at either level is a type error. Failures inside a value are reported as they are met, so
// the partial objects fail on the bad icon or key rather than on missing required keys. The array
// form takes six or seven elements, the seventh holding contributions as an array of callout
// arrays. Columns count bytes consumed: in Schema256 the digits 256 fill columns 19 to 21, hence
// column 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReader,
    ::testing::Values(
        ManifestCase{"WithoutContributes", "{" + std::string(kHead) + "}", kNoCallouts},
        ManifestCase{"EmptyContributes", "{" + std::string(kHead) + R"(, "contributes": {}})", kNoCallouts},
        ManifestCase{"ContributesNull", "{" + std::string(kHead) + R"(, "contributes": null})",
                     "invalid type: null, expected struct PluginContributions at line 1 column 150"},
        ManifestCase{"CalloutsNull", "{" + std::string(kHead) + R"(, "contributes": {"callouts": null}})",
                     "invalid type: null, expected a sequence at line 1 column 163"},
        ManifestCase{"IconObject",
                     "{" + std::string(kHead) +
                         R"(, "contributes": {"callouts": [{"id": "tip", "label": "Tip", "icon": {"tip": null}, )"
                         R"("color": [16, 185, 129]}]}})",
                     serialize_plugin_manifest(sample_manifest())},
        ManifestCase{"IconCapital",
                     R"({"contributes": {"callouts": [{"id": "tip", "label": "Tip", "icon": "Tip"}]}})",
                     "unknown variant `Tip`, expected one of `info`, `note`, `tip`, `success`, `warning` at line 1 "
                     "column 73"},
        ManifestCase{"UnknownCalloutKey", R"({"contributes": {"callouts": [{"kind": 1}]}})",
                     "unknown field `kind`, expected one of `id`, `label`, `icon`, `color` at line 1 column 37"},
        ManifestCase{"UnknownContributionKey", R"({"contributes": {"themes": []}})",
                     "unknown field `themes`, expected `callouts` at line 1 column 25"},
        ManifestCase{"MissingAuthor", R"({"schemaVersion": 1, "id": "a", "name": "A", "version": "1", )"
                                      R"("description": "D", "contributes": {}})",
                     "missing field `author` at line 1 column 99"},
        ManifestCase{"SchemaFloat", R"({"schemaVersion": 1.0})",
                     "invalid type: floating point `1.0`, expected u8 at line 1 column 21"},
        ManifestCase{"Schema256", R"({"schemaVersion": 256})",
                     "invalid value: integer `256`, expected u8 at line 1 column 21"},
        ManifestCase{"ArraySix", R"([1, "callouts", "Callouts", "1.0.0", "Adds callouts", "Orvane"])", kNoCallouts},
        ManifestCase{"ArraySeven",
                     R"([1, "callouts", "Callouts", "1.0.0", "Adds callouts", "Orvane", [[["tip", "Tip", "tip", )"
                     R"([16, 185, 129]]]]])",
                     serialize_plugin_manifest(sample_manifest())},
        ManifestCase{"ArrayFive", R"([1, "callouts", "Callouts", "1.0.0", "Adds callouts"])",
                     "invalid length 5, expected struct PluginManifest with 7 elements at line 1 column 53"},
        ManifestCase{"CalloutArrayShort", R"([1, "a", "A", "1", "D", "O", [[["tip", "Tip", "tip"]]]])",
                     "invalid length 3, expected struct CalloutContribution with 4 elements at line 1 column 52"},
        ManifestCase{"ContributionsArrayTwo", R"([1, "a", "A", "1", "D", "O", [[], 1]])",
                     "trailing characters at line 1 column 35"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

// Each of the five icons must write as its quoted lowercase name in compact and pretty form and
// read back to the same enumerator.
TEST(CalloutIconRecord, EveryIconReadsAndWritesByItsOwnName) {
  const std::pair<CalloutIcon, std::string> icons[] = {{CalloutIcon::kInfo, "info"},
                                                       {CalloutIcon::kNote, "note"},
                                                       {CalloutIcon::kTip, "tip"},
                                                       {CalloutIcon::kSuccess, "success"},
                                                       {CalloutIcon::kWarning, "warning"}};
  for (const auto& [icon, name] : icons) {
    EXPECT_EQ(serialize_callout_icon(icon), "\"" + name + "\"");
    EXPECT_EQ(serialize_callout_icon_pretty(icon), "\"" + name + "\"");
    auto read = records::read_whole<CalloutIcon>("\"" + name + "\"", deserialize_callout_icon);
    // ASSERT ends the test before *read would dereference a failed result; the streamed name shows
    // which icon broke.
    ASSERT_TRUE(read) << name << ": " << read.error();
    EXPECT_EQ(*read, icon) << name;
  }
}

// The pretty form indents by two spaces, writes the colour array one component per line and keeps
// the compact form's key order.
TEST(PluginWriter, WritesTheIndentedManifestFileAndTheCompactReply) {
  EXPECT_EQ(serialize_plugin_manifest_pretty(sample_manifest()),
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"id\": \"callouts\",\n"
            "  \"name\": \"Callouts\",\n"
            "  \"version\": \"1.0.0\",\n"
            "  \"description\": \"Adds callouts\",\n"
            "  \"author\": \"Orvane\",\n"
            "  \"contributes\": {\n"
            "    \"callouts\": [\n"
            "      {\n"
            "        \"id\": \"tip\",\n"
            "        \"label\": \"Tip\",\n"
            "        \"icon\": \"tip\",\n"
            "        \"color\": [\n"
            "          16,\n"
            "          185,\n"
            "          129\n"
            "        ]\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
  // With no callouts the pretty writer prints the empty array as [] on one line.
  PluginManifest empty = sample_manifest();
  empty.contributes.callouts.clear();
  EXPECT_TRUE(serialize_plugin_manifest_pretty(empty).ends_with("\"contributes\": {\n    \"callouts\": []\n  }\n}"));
  // The installed-plugin reply nests the compact manifest under manifest and follows it with
  // enabled, written even when false.
  EXPECT_EQ(serialize_installed_plugin({empty, false}),
            R"({"manifest":{"schemaVersion":1,"id":"callouts","name":"Callouts","version":"1.0.0",)"
            R"("description":"Adds callouts","author":"Orvane","contributes":{"callouts":[]}},"enabled":false})");
}

// change edits a copy of sample_manifest; expected is the single message validate_plugin_manifest
// must return, or nullopt when the manifest must pass.
struct ValidationCase {
  const char* name;
  void (*change)(PluginManifest&);
  std::optional<std::string> expected;
};

class ManifestValidation : public ::testing::TestWithParam<ValidationCase> {};

// Only one message comes back, so cases that break two rules at once show which rule is checked
// first.
TEST_P(ManifestValidation, StopsAtTheFirstRuleInOrder) {
  PluginManifest manifest = sample_manifest();
  GetParam().change(manifest);
  EXPECT_EQ(validate_plugin_manifest(manifest), GetParam().expected);
}

// With a multi-byte unit the byte length grows by the unit's size per copy, which lets limits be
// tried in characters and bytes separately.
std::string repeat(const std::string& unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Replaces all callouts with count callouts whose ids c0, c1 and so on are distinct, so only the
// count or a deliberately altered field can fail.
void add_callouts(PluginManifest& manifest, std::size_t count) {
  manifest.contributes.callouts.clear();
  for (std::size_t i = 0; i < count; ++i) {
    manifest.contributes.callouts.push_back({"c" + std::to_string(i), "Label", CalloutIcon::kInfo, {}});
  }
}

// Limits hold exactly at their edges: ids up to 48 characters, names up to 64, 24 callouts. A name
// of 64 three-byte units (192 bytes) still passes, so length counts characters, not bytes. Names
// may hold inner spaces but not leading or trailing spaces, tabs or a delete byte. For versions, a
// leading space trips the length-and-safety rule while an inner space trips the separate character
// rule.
INSTANTIATE_TEST_SUITE_P(
    Rules, ManifestValidation,
    ::testing::Values(
        ValidationCase{"Valid", [](PluginManifest&) {}, std::nullopt},
        ValidationCase{"Schema2",
                       [](PluginManifest& m) {
                         // Schema2 also breaks the id rule; getting the schema message shows the
                         // version is checked before the id.
                         m.schema_version = 2;
                         m.id = "Bad";
                       },
                       "unsupported plugin schema version"},
        ValidationCase{"Reserved", [](PluginManifest& m) { m.id = "preferences"; }, "plugin id is reserved"},
        ValidationCase{"ReservedCapital", [](PluginManifest& m) { m.id = "Preferences"; },
                       "plugin id must contain lowercase letters, numbers, or hyphens"},
        ValidationCase{"Underscore", [](PluginManifest& m) { m.id = "a_b"; },
                       "plugin id must contain lowercase letters, numbers, or hyphens"},
        ValidationCase{"Id48", [](PluginManifest& m) { m.id = repeat("a", 48); }, std::nullopt},
        ValidationCase{"Id49", [](PluginManifest& m) { m.id = repeat("a", 49); },
                       "plugin id must contain lowercase letters, numbers, or hyphens"},
        ValidationCase{"Name64", [](PluginManifest& m) { m.name = repeat("x", 64); }, std::nullopt},
        ValidationCase{"Name65", [](PluginManifest& m) { m.name = repeat("x", 65); },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"Name64ThreeByte", [](PluginManifest& m) { m.name = repeat("\xE4\xB8\xAD", 64); },
                       std::nullopt},
        ValidationCase{"Name64TwoByte", [](PluginManifest& m) { m.name = repeat("\xC3\xA9", 64); }, std::nullopt},
        ValidationCase{"LeadingSpace", [](PluginManifest& m) { m.name = " Callouts"; },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"TrailingSpace", [](PluginManifest& m) { m.name = "Callouts "; },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"InnerSpaces", [](PluginManifest& m) { m.name = "Call  outs"; }, std::nullopt},
        ValidationCase{"NextLine", [](PluginManifest& m) { m.name = "Call\xC2\x85outs"; },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"NoBreakSpace", [](PluginManifest& m) { m.name = "Call\xC2\xA0outs"; }, std::nullopt},
        ValidationCase{"InnerTab", [](PluginManifest& m) { m.name = "Call\touts"; },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"Delete", [](PluginManifest& m) { m.name = "Call\x7Fouts"; },
                       "plugin name must contain 1 to 64 safe characters"},
        ValidationCase{"VersionSemver", [](PluginManifest& m) { m.version = "1.0.0-beta+5"; }, std::nullopt},
        ValidationCase{"VersionInnerSpace", [](PluginManifest& m) { m.version = "1.0 beta"; },
                       "plugin version contains unsupported characters"},
        ValidationCase{"VersionLeadingSpace", [](PluginManifest& m) { m.version = " 1.0"; },
                       "plugin version must contain 1 to 32 safe characters"},
        ValidationCase{"VersionEmpty", [](PluginManifest& m) { m.version = ""; },
                       "plugin version must contain 1 to 32 safe characters"},
        ValidationCase{"Description241", [](PluginManifest& m) { m.description = repeat("d", 241); },
                       "plugin description must contain 1 to 240 safe characters"},
        ValidationCase{"Author81", [](PluginManifest& m) { m.author = repeat("a", 81); },
                       "plugin author must contain 1 to 80 safe characters"},
        ValidationCase{"Callouts24", [](PluginManifest& m) { add_callouts(m, 24); }, std::nullopt},
        ValidationCase{"Callouts25BeforeTheirIds",
                       [](PluginManifest& m) {
                         // The first callout's id is also bad, yet the count is reported, so the
                         // count limit is checked before any callout's own fields.
                         add_callouts(m, 25);
                         m.contributes.callouts[0].id = "Bad";
                       },
                       "a plugin may contribute at most 24 callouts"},
        ValidationCase{"CalloutId33", [](PluginManifest& m) { m.contributes.callouts[0].id = repeat("c", 33); },
                       "callout id must contain lowercase letters, numbers, or hyphens"},
        ValidationCase{"CalloutLabel49", [](PluginManifest& m) { m.contributes.callouts[0].label = repeat("l", 49); },
                       "callout label must contain 1 to 48 safe characters"},
        ValidationCase{"DuplicateCallout",
                       [](PluginManifest& m) {
                         add_callouts(m, 3);
                         m.contributes.callouts[2].id = "c0";
                       },
                       "duplicate callout id: c0"},
        ValidationCase{"LabelBeforeDuplicate",
                       [](PluginManifest& m) {
                         // Callout 1 both repeats c0 and has an empty label; the label message is
                         // the one returned, so the label rule is reported ahead of the duplicate
                         // check.
                         add_callouts(m, 2);
                         m.contributes.callouts[1].id = "c0";
                         m.contributes.callouts[1].label = "";
                       },
                       "callout label must contain 1 to 48 safe characters"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// Absent keys take their defaults, an empty array reads like an empty object, and repeated ids
// collapse because enabled is a std::set. Errors use the same message style as the manifest
// reader.
TEST(PluginPreferencesRecord, ReadsDefaultsForAbsentKeysAndASetOfIds) {
  auto empty_object = deserialize_plugin_preferences("{}");
  ASSERT_TRUE(empty_object);
  EXPECT_EQ(*empty_object, PluginPreferences{});
  auto empty_array = deserialize_plugin_preferences("[]");
  ASSERT_TRUE(empty_array);
  EXPECT_EQ(*empty_array, PluginPreferences{});
  auto listed = deserialize_plugin_preferences(R"({"enabled": ["b", "a", "b"]})");
  ASSERT_TRUE(listed);
  // Input order b, a, b becomes {a, b}: the duplicate drops and order follows the set.
  EXPECT_EQ(listed->enabled, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(deserialize_plugin_preferences(R"({"enabled": "a"})").error(),
            "invalid type: string \"a\", expected a sequence at line 1 column 15");
  EXPECT_EQ(deserialize_plugin_preferences(R"({"other": 1})").error(),
            "unknown field `other`, expected `schemaVersion` or `enabled` at line 1 column 8");
  EXPECT_EQ(deserialize_plugin_preferences("true").error(),
            "invalid type: boolean `true`, expected struct PluginPreferences at line 1 column 4");
  EXPECT_EQ(deserialize_plugin_preferences("").error(), "EOF while parsing a value at line 1 column 0");
}

// The schema version is written first even for default preferences; the set's iteration puts ids
// in byte order, one per line, and an empty set prints as [] inline.
TEST(PluginPreferencesRecord, WritesIdsInByteOrderOnePerLine) {
  PluginPreferences preferences;
  EXPECT_EQ(serialize_plugin_preferences_pretty(preferences), "{\n  \"schemaVersion\": 1,\n  \"enabled\": []\n}");
  preferences.enabled = {"b", "a"};
  EXPECT_EQ(serialize_plugin_preferences_pretty(preferences),
            "{\n  \"schemaVersion\": 1,\n  \"enabled\": [\n    \"a\",\n    \"b\"\n  ]\n}");
}

}  // namespace
}  // namespace orvane
