// Runs every registered benchmark, then prints one line per pair of cases
// registered as "ours/<case>" and "ref/<case>":
//   <case> ours=<ns> ref=<ns> ratio=<ours / ref>
// so that a ratio above 1 shows at a glance where kalv is slower than the
// reference implementation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kOurs = "ours/";
constexpr const char* kRef = "ref/";

// Shows results as the console reporter does and keeps each benchmark's
// real time per iteration in nanoseconds (the median when repeated).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate;
      if (median && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.str();
      Entry& e = times_[name];
      if (e.from_median && !median) continue;
      if (!e.seen) order_.push_back(name);
      e.seen = true;
      e.from_median = median;
      e.ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void PrintRatios() const {
    const size_t ours_len = std::string(kOurs).size();
    for (const std::string& name : order_) {
      if (name.compare(0, ours_len, kOurs) != 0) continue;
      const std::string which = name.substr(ours_len);
      const auto ref = times_.find(kRef + which);
      if (ref == times_.end() || ref->second.ns <= 0) continue;
      const double ours = times_.at(name).ns;
      std::printf("%s ours=%.0f ref=%.0f ratio=%.3f\n", which.c_str(), ours, ref->second.ns, ours / ref->second.ns);
    }
    std::fflush(stdout);
  }

 private:
  struct Entry {
    bool seen = false;
    bool from_median = false;
    double ns = 0;
  };
  std::map<std::string, Entry> times_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
