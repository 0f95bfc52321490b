// Bible benchmarks, on Debian's Reina-Valera 1909.
//
//  - BM_ReadPassageCommand: read_passage of John 3:1-30 as the bridge runs it (arguments decoded,
//    the reference parsed and checked against the versification, 30 verses read through SWORD's
//    filters, the answer written as JSON).
//  - BM_PlainSwordLoop: the reference, the same 30 verses read in a plain loop over SWORD alone
//    (one manager with the plain-text filters and the options the program sets, the option
//    filters it adds to the RV1909, setKey, the raw entry and renderText of it per verse: the
//    same SWORD work, without the checks, the versification and the JSON).
// Both read from a warm module (its book inflated once), as every read after the first does.
// Run: host/build/bench/bible_bench --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <markupfiltmgr.h>
#include <osisfootnotes.h>
#include <osislemma.h>
#include <osismorph.h>
#include <osisscripref.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "bible/commands.hpp"
#include "bible/library.hpp"
#include "bridge/commands.hpp"
#include "support/bibles.hpp"

namespace {

constexpr int kVerses = 30;
constexpr int kRepetitions = 41;

void BM_ReadPassageCommand(benchmark::State& state) {
  static orvela::bible::Library library({orvela::test::kSystemSword});
  static orvela::bridge::CommandTable table = [] {
    orvela::bridge::CommandTable t;
    orvela::bible::register_commands(t, library);
    return t;
  }();
  orvela::bridge::Call call{.command = "read_passage",
                            .args = {{"version", orvela::test::kRv1909}, {"reference", "John.3.1-John.3.30"}}};
  const auto* command = table.find("read_passage");
  auto run = [&] {
    auto job = command->decode(call);
    std::size_t bytes = 0;
    (*job)([&](orvela::bridge::Reply reply) { bytes = reply.kind == orvela::bridge::Reply::Kind::Json ? reply.text.size() : 0; });
    return bytes;
  };
  if (run() == 0) state.SkipWithError("read_passage failed");
  for (auto _ : state) benchmark::DoNotOptimize(run());
}

void BM_PlainSwordLoop(benchmark::State& state) {
  static sword::SWMgr manager(orvela::test::kSystemSword, true, new sword::MarkupFilterMgr(sword::FMT_PLAIN), false,
                              false);
  // The options the program reads with: Strong's numbers, headings, notes and the rest left out.
  for (const char* option : {"Strong's Numbers", "Morphological Tags", "Lemmas", "Footnotes", "Cross-references",
                             "Headings", "Glosses", "Word Javascript", "Transliterated Forms", "Enumerations"}) {
    manager.setGlobalOption(option, "Off");
  }
  sword::SWModule* module = manager.getModule(orvela::test::kRv1909);
  if (module == nullptr) {
    state.SkipWithError("no RV1909");
    return;
  }
  // The filters the program adds to an OSIS module whose conf leaves them out, as it adds them.
  static sword::OSISLemma lemma;
  static sword::OSISMorph morph;
  static sword::OSISFootnotes footnotes;
  static sword::OSISScripref scripref;
  static const bool added = [&] {
    for (sword::SWOptionFilter* f : std::initializer_list<sword::SWOptionFilter*>{&lemma, &morph, &footnotes, &scripref}) {
      f->setOptionValue("Off");
      module->addOptionFilter(f);
    }
    return true;
  }();
  (void)added;
  std::unique_ptr<sword::SWKey> owned(module->createKey());
  auto* key = dynamic_cast<sword::VerseKey*>(owned.get());
  key->setText("John 3:1");
  auto run = [&] {
    std::size_t bytes = 0;
    for (int v = 1; v <= kVerses; ++v) {
      key->setVerse(v);
      module->setKey(*key);
      const sword::SWBuf raw = module->getRawEntryBuf();
      bytes += module->renderText(raw.c_str(), static_cast<int>(raw.length())).length();
    }
    return bytes;
  };
  run();
  for (auto _ : state) benchmark::DoNotOptimize(run());
}

}  // namespace

BENCHMARK(BM_ReadPassageCommand)->Apply([](benchmark::internal::Benchmark* b) {
  orvela::bench::single_runs(b, kRepetitions, benchmark::kMicrosecond);
});
BENCHMARK(BM_PlainSwordLoop)->Apply([](benchmark::internal::Benchmark* b) {
  orvela::bench::single_runs(b, kRepetitions, benchmark::kMicrosecond);
});
BENCHMARK_MAIN();
