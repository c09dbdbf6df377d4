#!/usr/bin/env bash
# Content service figures: feed parse throughput on a large feed against libxml2's own parse of
# it in the same run, the news de-duplication over ten feeds of 20,000 items, and fetch_news
# over ten local feeds (time and peak memory), and fetch_news at scale: ten feeds of 2,000 and of
# 10,000 stories, with the growth exponent beside that of fetching and parsing alone; fetch_rss on
# hostile bodies (attributes, in EBCDIC and UTF-7 too, attribute defaults and declarations of an
# internal subset, links, items by the ten thousand) at growing sizes; the program's peak memory for
# one 9.5 MB feed of dense markup and for one 9 MB element declaration against ten times its body,
# and for 32 such fetches at once against 1 GB. Prints figures; never fails a build.
#   bench/content.sh [BUILD_DIR]   (default build)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
ninja -C "$build" core_tests >/dev/null || exit 0
# Each in its own process, so that the peak memory belongs to that benchmark alone.
for t in ContentBench.DISABLED_{FeedParseThroughput,NewsDeduplication,FetchNewsOverTenLocalFeeds,FetchNewsAtScale,HostileBodies} \
         ContentProgramBench.DISABLED_{DenseFeedMemory,DenseItemsMemory,OrdinaryFeedMemory,ElementDeclarationMemory,DenseFeedsAtOnce,OrdinaryFeedsAtOnce,PlainTextsAtOnce}; do
  "$build/core_tests" --gtest_also_run_disabled_tests --gtest_filter="$t" 2>&1 |
    grep -E '^(feed parse|fetch_news|fetch_rss|news dedup|hostile feeds)'
done
exit 0
