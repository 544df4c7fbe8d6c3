// The transcription service's four result forms read into transcript items.
#include "RegionTestSupport.h"

#include "Session/Transcription/Transcription.h"

#include <string>

using namespace RegionTest;

namespace {

// The items of a parsed result: words as text@start+length[sp][tags], other runs quoted.
std::string Items(const std::string& json, bool diarized, bool* recognised = nullptr)
{
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    const bool ok = transcript->ParseResult(UString(json.c_str()), diarized);
    if (recognised)
        *recognised = ok;
    if (!ok)
        return transcript->GetChildren() ? "<changed>" : "<false>";
    std::string out;
    N::Collection* items = Transcription::GetItems(transcript.get());
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        auto* item = static_cast<N::Element*>(items->Item(i));
        if (!out.empty())
            out += "|";
        if (item->GetType() != GetWordType()) {
            out += "'" + Text(item) + "'";
            continue;
        }
        out += Text(item);
        char times[64];
        auto value = [item](const char* name) -> const N::Property* { return item->GetLocalValue(UString(name)); };
        if (value("s"))
            snprintf(times, sizeof times, "@%g", N::Property::ToDouble(value("s"))), out += times;
        if (value("l"))
            snprintf(times, sizeof times, "+%g", N::Property::ToDouble(value("l"))), out += times;
        if (value("sp"))
            out += std::string("[") + N::Property::ToString(value("sp")).c_str() + "]";
        if (value("tags"))
            out += std::string("{") + N::Property::ToString(value("tags")).c_str() + "}";
    }
    return out;
}

struct Case {
    const char* json;
    const char* plain; // diarized false
    const char* diarized; // diarized true, null when the same
};

void Check(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(Items(cases[i].json, false), cases[i].plain) << cases[i].json;
        EXPECT_EQ(Items(cases[i].json, true), cases[i].diarized ? cases[i].diarized : cases[i].plain)
            << cases[i].json;
    }
}

} // namespace

TEST(TranscriptionResult, ResultsForm)
{
    const Case cases[] = {
        { R"({"results":[])", "", nullptr },
        { R"({"results":[
              {"type":"word","start_time":1.5,"end_time":2,"alternatives":[{"content":"Hi","speaker":"UU"}]},
              {"type":"word","start_time":2,"end_time":2.5,"alternatives":[{"content":"there","speaker":"UU"}]},
              {"type":"punctuation","alternatives":[{"content":"."}]},
              {"type":"word","start_time":3,"end_time":2.5,"alternatives":[{"content":"","speaker":"S2"}]},
              {"type":"word","start_time":4,"end_time":4.5,"alternatives":[{"content":"x"}]}]})",
            "Hi@1.5+0.5[UU]|there@2+0.5|'. '|@3+-0.5[S2]|x@4+0.5[]",
            "Hi@1.5+0.5[S0]|there@2+0.5|'. '|@3+-0.5[S2]|x@4+0.5[]" },
        // Tags joined, an empty list too; an item without alternatives and empty punctuation dropped.
        { R"({"results":[
              {"type":"word","alternatives":[{"content":"a","speaker":"S1","tags":["x","y"]}]},
              {"type":"word","alternatives":[]},
              {"type":"punctuation","alternatives":[{"content":""}]},
              {"type":"word","alternatives":[{"content":"b","speaker":"S1","tags":[]}]}]})",
            "a@0+0[S1]{x; y}|b@0+0{}", nullptr },
    };
    Check(cases, std::size(cases));
}

TEST(TranscriptionResult, TranscriptionForm)
{
    const Case cases[] = {
        // Hel+lo is one word, the comma punctuation; "'s" and a lone apostrophe append; t_dtw
        // 0, 1 and 2 all start at 0 ms; each token's time ends the word before it.
        { R"({"transcription":[{"tokens":[
              {"text":" Hel","t_dtw":0},{"text":"lo","t_dtw":1},{"text":",","t_dtw":2},
              {"text":" John","t_dtw":50},{"text":"'s","t_dtw":60},{"text":"'","t_dtw":70},
              {"text":"[_TT_100]","t_dtw":100},{"text":"xy","t_dtw":110}]}]})",
            "Hello@0+0.475|', '|John's'@0.475+0.5|xy@1.075", nullptr },
        // Offsets when t_dtw is absent; a one-byte text that opens nothing is dropped; a word
        // stays open across segments, but appending needs a word of the same segment.
        { R"({"transcription":[{"tokens":[{"text":"x"},{"text":"ab","offsets":{"from":1000,"to":1250}}]},
              {"tokens":[]},{"tokens":[{"text":"cd","offsets":{"from":2000,"to":2100}},{"text":"e"}]}]})",
            "ab@1+0.25|cd@2+0.1|'e '", nullptr },
    };
    Check(cases, std::size(cases));
}

TEST(TranscriptionResult, SegmentsForm)
{
    const Case cases[] = {
        { R"({"segments":[{"words":[{"text":"one","start":0.5,"end":1},{"text":"","start":1,"end":2},
              {"text":"two","start":1.25,"end":1.5}]},{"words":[{"text":"three","start":-1,"end":2.5}]},
              {"nowords":1}]})",
            "one@0.5+0.5|' '|two@1.25+0.25|' '|three+3.5", nullptr },
    };
    Check(cases, std::size(cases));
}

TEST(TranscriptionResult, TimestampsForm)
{
    const Case cases[] = {
        { R"([{"timestamps":[["well,",0,0.5],["then",0.5,1],[".",1,1.25],["go?",1.5,2,"x"],["short",3]]},
              {"other":1},{"timestamps":[["on",2,2.5]]}])",
            "well@0+0.5|', '|then@0.5+0.5|' '|.@1+0.25|' '|go@1.5+0.5|'? '|on@2+0.5", nullptr },
    };
    Check(cases, std::size(cases));
}

TEST(TranscriptionResult, UnknownTextAddsNothing)
{
    for (const char* json : { R"({"text":"hello"})", "", "not json", "42" }) {
        bool recognised = true;
        EXPECT_EQ(Items(json, false, &recognised), "<false>") << json;
        EXPECT_FALSE(recognised) << json;
    }
    // The members are tried in order: "results" wins over the others.
    EXPECT_EQ(Items(R"({"segments":[{"words":[{"text":"s"}]}],"results":[]})", false), "");
}
