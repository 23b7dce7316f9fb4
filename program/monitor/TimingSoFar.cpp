/*
 * Takes the analyzer's compliance and clock, has each verdict word itself as one line of text, and
 * puts the glitch figures beside them in a value the caller owns.
 */
#include "monitor/TimingSoFar.h"

#include "timing/Verdicts.h"

namespace monitor {

TimingSoFar MeasuredSoFar(const timing::TimingAnalyzer& analyzer, std::uint64_t reached) {
    TimingSoFar now;
    now.measured = true;
    now.reached = reached;
    for (const timing::Verdict& verdict :
         timing::Verdicts(analyzer.Compliance(), analyzer.Clock())) {
        now.verdicts.push_back("meets " + verdict.standard +
                               " timing: " + verdict.Text(analyzer.Clock()));
    }
    now.glitches = analyzer.GlitchCount();
    now.widestGlitch = analyzer.WidestGlitch();
    now.lastGlitch = analyzer.LastGlitch();
    return now;
}

}  // namespace monitor
