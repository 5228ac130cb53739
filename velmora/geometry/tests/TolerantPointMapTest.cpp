// The tolerant point map against a plain search: the first stored key within
// tolerance answers, whatever the order and spacing of the requests.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/geometry/TolerantPointMap.h>

namespace {

struct Key {
  double x, y, z;
};

// The reference: a linear search for the first stored key within tolerance.
class Reference {
 public:
  explicit Reference(double tolerance) : m_tolerance(tolerance) {}
  int FindOrAdd(const Key& k) {
    for (size_t i = 0; i < m_keys.size(); ++i)
      if (std::fabs(m_keys[i].x - k.x) <= m_tolerance && std::fabs(m_keys[i].y - k.y) <= m_tolerance &&
          std::fabs(m_keys[i].z - k.z) <= m_tolerance)
        return static_cast<int>(i);
    m_keys.push_back(k);
    return static_cast<int>(m_keys.size() - 1);
  }

 private:
  double m_tolerance;
  std::vector<Key> m_keys;
};

void ExpectSameAnswers(TolerantPointMap<int>& map, double tolerance, const std::vector<Key>& requests) {
  Reference reference(tolerance);
  std::vector<Key> stored;
  for (size_t i = 0; i < requests.size(); ++i) {
    const Key& k = requests[i];
    const int got = map.FindOrAdd(k.x, k.y, k.z, [&] {
      stored.push_back(k);
      return static_cast<int>(stored.size() - 1);
    });
    ASSERT_EQ(got, reference.FindOrAdd(k)) << "request " << i;
    const Key& answer = stored[static_cast<size_t>(got)];
    ASSERT_LE(std::fabs(answer.x - k.x), tolerance);
    ASSERT_LE(std::fabs(answer.y - k.y), tolerance);
    ASSERT_LE(std::fabs(answer.z - k.z), tolerance);
  }
  EXPECT_EQ(map.Size(), stored.size());
}

void ExpectSameAnswers(double tolerance, const std::vector<Key>& requests) {
  TolerantPointMap<int> map(tolerance);
  ExpectSameAnswers(map, tolerance, requests);
}

TEST(TolerantPointMap, AChainOfPointsEachWithinToleranceOfTheNext) {
  // Each point within tolerance of the one before: equality is not transitive,
  // and every answer must still lie within tolerance of its request.
  const double tol = 0.001;
  std::vector<Key> chain;
  for (int i = 0; i < 2000; ++i) chain.push_back({i * 0.7 * tol, (i % 3) * 0.4 * tol, -(i % 5) * 0.2 * tol});
  ExpectSameAnswers(tol, chain);
  // The same chain backwards, and walked twice.
  std::vector<Key> twice(chain.rbegin(), chain.rend());
  twice.insert(twice.end(), chain.begin(), chain.end());
  ExpectSameAnswers(tol, twice);
}

TEST(TolerantPointMap, RandomClustersAndCellBorders) {
  std::mt19937_64 random(42);
  const double tol = 1e-3;
  std::uniform_real_distribution<double> spread(-3 * tol, 3 * tol);
  std::uniform_int_distribution<int> centre(-4, 4);
  std::vector<Key> requests;
  // Points crowded around a few centres on cell borders and cell centres, and far out.
  for (int i = 0; i < 5000; ++i) {
    const double base = centre(random) * 8 * tol + (i % 7 == 0 ? 1e9 : 0.0);
    requests.push_back({base + spread(random), base + spread(random), -base + spread(random)});
  }
  ExpectSameAnswers(tol, requests);
}

TEST(TolerantPointMap, DenseRequestsAtEveryMagnitude) {
  // Requests crowded within a few dozen tolerances of round numbers from zero to far out, where
  // a request may lie well inside its cell, near its border, or where rounding is coarse.
  std::mt19937_64 random(11);
  const double tol = 1e-3;
  std::uniform_real_distribution<double> spread(-40 * tol, 40 * tol);
  std::uniform_int_distribution<int> pick(0, 6);
  const double bases[] = {0.0, 150.0, -2800.0, 1e6, 3.3e10, -5.4e10, 7e13};
  std::vector<Key> requests;
  for (int i = 0; i < 6000; ++i) {
    const double base = bases[pick(random)];
    // Half of them on a grid of quarter tolerances, whose corners meet exactly.
    auto near = [&] {
      const double d = spread(random);
      return base + (i % 2 ? std::round(d / (tol / 4)) * (tol / 4) : d);
    };
    requests.push_back({near(), near(), near()});
  }
  ExpectSameAnswers(tol, requests);
}

TEST(TolerantPointMap, AResetMapAnswersAsANewOne) {
  // One map for set after set, as the face sets use it: the keys of the sets before still lie
  // in its slots, within tolerance of the new requests, and must never answer; one set grows
  // the table, and the tolerance changes between sets.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-2e-3, 2e-3);
  std::vector<Key> points;
  for (int i = 0; i < 3000; ++i) points.push_back({(i % 11) * 1e-3 + spread(random), (i % 5) * 1e-3, spread(random)});
  TolerantPointMap<int> reused(1e-3);
  for (int set = 0; set < 6; ++set) {
    SCOPED_TRACE(set);
    const double tol = set % 2 ? 1e-3 : 1.5e-3;
    std::vector<Key> requests(points.begin(), points.begin() + (set == 2 ? 3000 : 50 + set));
    std::shuffle(requests.begin(), requests.end(), random);
    reused.Reset(tol);
    EXPECT_EQ(reused.Size(), 0u);
    ExpectSameAnswers(reused, tol, requests);
  }
}

TEST(TolerantPointMap, EdgeValues) {
  TolerantPointMap<int> map(0.5);
  int next = 0;
  auto add = [&](double x, double y, double z) { return map.FindOrAdd(x, y, z, [&] { return next++; }); };
  EXPECT_EQ(add(0, 0, 0), 0);
  EXPECT_EQ(add(0.5, -0.5, 0.5), 0);  // exactly at the tolerance: equal
  EXPECT_EQ(add(0.5000001, 0, 0), 1);
  EXPECT_EQ(add(1e300, -1e300, 0), 2);  // beyond the cells: still found again
  EXPECT_EQ(add(1e300, -1e300, 0), 2);
  EXPECT_EQ(add(NAN, 0, 0), 3);  // never equal to anything
  EXPECT_EQ(add(NAN, 0, 0), 4);
  EXPECT_EQ(*map.Find(0.1, 0.1, 0.1), 0);
  EXPECT_EQ(map.Find(5, 5, 5), nullptr);

  // A tolerance that is not positive compares exactly.
  TolerantPointMap<int> exact(0.0);
  int n = 0;
  EXPECT_EQ(exact.FindOrAdd(1, 2, 3, [&] { return n++; }), 0);
  EXPECT_EQ(exact.FindOrAdd(1, 2, 3, [&] { return n++; }), 0);
  EXPECT_EQ(exact.FindOrAdd(1, 2, 3.0000001, [&] { return n++; }), 1);

  // A null value from the maker is not stored.
  TolerantPointMap<int*> pointers(1.0);
  EXPECT_EQ(pointers.FindOrAdd(0, 0, 0, [] { return static_cast<int*>(nullptr); }), nullptr);
  EXPECT_EQ(pointers.Size(), 0u);
}

}  // namespace
