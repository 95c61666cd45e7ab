// The export's plan of a run, keyed without sound: where a split export's parts begin and
// end.
#include "export/CodePace.h"
#include "export/RunPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The run index of each part's first character, and whether the parts tile the run.
std::vector<long long> PartFirsts(const RunPlan& plan) {
    std::vector<long long> firsts;
    std::int64_t next = 0;
    for (const PartPlan& part : plan.parts) {
        EXPECT_EQ(part.start, next) << "the parts leave a gap or overlap";
        EXPECT_GT(part.end, part.start) << "a part holds no frame";
        next = part.end;
        firsts.push_back(part.first);
    }
    EXPECT_EQ(next, plan.frames) << "the parts do not reach the end";
    return firsts;
}

TEST(RunPlan, APartWithNoSoundGoesOnIntoTheNextOrEndsTheOneBefore) {
    struct Case {
        const char* name;
        QString text;
        QString marker;
        std::vector<long long> firsts; // run indices: a line break is two characters
    };
    const std::vector<Case> cases = {
        {"every part sounds", "Ch1 e\nCh2 t", "Ch", {0, 7}},
        {"a silent last part ends the part before", "e\n ", " ", {0}},
        {"a silent heading goes on into the next part", "e\n \n t", " ", {0, 3}},
        {"a silent first line is the first part's", " \ne\n t", " ", {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request;
        request.rate = 8000;
        request.pace = WpmPace(20);
        request.split = SplitRule{0, c.marker};
        EXPECT_EQ(PartFirsts(PlanRun(c.text, request, KeyingValues{}, 0)), c.firsts);
    }
}

TEST(RunPlan, CountsTheCharactersWithoutACode) {
    ExportRequest request;
    request.rate = 8000;
    request.pace = WpmPace(20);
    const RunPlan plan = PlanRun("a#b ~\n#\t=", request, KeyingValues{}, 0);
    EXPECT_EQ(plan.keyed, 3);
    EXPECT_EQ(plan.skipped, 4) << "spaces and line breaks are not skipped, a tab is";
    EXPECT_EQ(plan.unkeyed, U"#~\t");
}

} // namespace
