#include "shape/Sdf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>

#include "core/Hash.h"
#include "core/Parallel.h"
#include "shape/Coverage.h"
#include "shape/SdfTransform.h"

namespace dvk {
namespace {

// One outline edge in shape units; zero-length edges included.
struct Seg {
  double x0, y0, x1, y1;
};

constexpr double kMaxBuckets = 4000000.0;

// Stroke half width in texels from the positive transform distances: the
// 80th percentile over 0.8, at least 1.5; 2 with fewer than 16 samples.
float StrokeTexels(const std::vector<float>& dist) {
  std::vector<float> inside;
  for (float d : dist)
    if (d > 0.0f) inside.push_back(d);
  if (inside.size() < 16) return 2.0f;
  const size_t k = size_t(std::floor(0.8 * double(inside.size())));
  std::nth_element(inside.begin(), inside.begin() + std::ptrdiff_t(k), inside.end());
  return std::max(inside[k] / 0.8f, 1.5f);
}

// Squared distance from (x, y) to the segment, the projection clamped to it; a
// zero-length segment measures to its start.
double SegDistSq(const Seg& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0);
  const double ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
  return ex * ex + ey * ey;
}

// Outline edges listed per bucket of a coarse grid over the box.
class SegmentGrid {
 public:
  SegmentGrid(std::vector<Seg> segs, double minX, double minY, double dx, double dy, double bucket)
      : segs_(std::move(segs)), minX_(minX), minY_(minY), bucket_(bucket) {
    double cols = std::max(std::ceil(dx / bucket_), 0.0) + 1;
    double rows = std::max(std::ceil(dy / bucket_), 0.0) + 1;
    if (cols * rows > kMaxBuckets) {
      // Enlarge the buckets; a very long, thin box may need more than the
      // square estimate.
      bucket_ = std::max(bucket_, std::sqrt(dx * dy / kMaxBuckets) + 1e-9);
      for (;;) {
        cols = std::ceil(dx / bucket_) + 1;
        rows = std::ceil(dy / bucket_) + 1;
        if (cols * rows <= kMaxBuckets) break;
        bucket_ *= 1.5;
      }
    }
    cols_ = int32_t(cols);
    rows_ = int32_t(rows);
    std::vector<size_t> count(size_t(cols_) * size_t(rows_) + 1, 0);
    ForEachBucket([&](size_t b, uint32_t) { ++count[b + 1]; });
    for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
    start_ = count;
    list_.resize(count.back());
    ForEachBucket([&](size_t b, uint32_t s) { list_[count[b]++] = s; });
  }

  double Bucket() const { return bucket_; }
  int32_t Col(double x) const { return Index((x - minX_) / bucket_, cols_); }
  int32_t Row(double y) const { return Index((y - minY_) / bucket_, rows_); }

  // Smallest squared distance from (x, y) to the segments of the buckets
  // within K of its own, never above limitSq. A bucket farther from the point
  // than the best distance so far is skipped: the nearest point of any closer
  // segment lies in a bucket of that segment's list, and that bucket is nearer.
  double NearestSq(double x, double y, int32_t K, double limitSq) const {
    const double u = (x - minX_) / bucket_, v = (y - minY_) / bucket_;
    const int32_t c = Index(u, cols_), r = Index(v, rows_);
    const int32_t c0 = std::max(c - K, 0), c1 = std::min(c + K, cols_ - 1);
    const int32_t r0 = std::max(r - K, 0), r1 = std::min(r + K, rows_ - 1);
    double best = Scan(size_t(r) * size_t(cols_) + size_t(c), x, y, limitSq);
    // Ring by ring outwards: every bucket of ring d is at least d - 1
    // buckets away, so once that is beyond the best no later ring counts.
    auto visit = [&](int32_t row, int32_t col) {
      const double gx = Gap(u, col, cols_), gy = Gap(v, row, rows_);
      if ((gx * gx + gy * gy) * bucket_ * bucket_ >= best) return;
      best = Scan(size_t(row) * size_t(cols_) + size_t(col), x, y, best);
    };
    for (int32_t d = 1; d <= K; ++d) {
      const double near = std::max(double(d - 1) - 1e-6, 0.0);
      if (near * near * bucket_ * bucket_ >= best) break;
      for (int32_t col = std::max(c - d, c0); col <= std::min(c + d, c1); ++col) {
        if (r - d >= r0) visit(r - d, col);
        if (r + d <= r1) visit(r + d, col);
      }
      for (int32_t row = std::max(r - d + 1, r0); row <= std::min(r + d - 1, r1); ++row) {
        if (c - d >= c0) visit(row, c - d);
        if (c + d <= c1) visit(row, c + d);
      }
    }
    return best;
  }

  // Appends to out, once each, the segments that may come closer than limit
  // to some point of the rectangle x0..x1, y0..y1: every segment whose
  // bounding box does, taken from the buckets the widened rectangle touches.
  // stamp has one entry per segment; entries equal to mark are skipped and
  // every appended segment's entry is set to mark.
  void Gather(double x0, double y0, double x1, double y1, double limit, uint32_t mark,
              std::vector<uint32_t>& stamp, std::vector<uint32_t>& out) const {
    const int32_t c0 = Col(x0 - limit), c1 = Col(x1 + limit);
    const int32_t r0 = Row(y0 - limit), r1 = Row(y1 + limit);
    const double limitSq = limit * limit;
    for (int32_t row = r0; row <= r1; ++row) {
      for (int32_t col = c0; col <= c1; ++col) {
        const size_t b = size_t(row) * size_t(cols_) + size_t(col);
        for (size_t k = start_[b]; k < start_[b + 1]; ++k) {
          const uint32_t i = list_[k];
          if (stamp[i] == mark) continue;
          stamp[i] = mark;
          const Seg& s = segs_[i];
          const double gx = std::max({std::min(s.x0, s.x1) - x1, x0 - std::max(s.x0, s.x1), 0.0});
          const double gy = std::max({std::min(s.y0, s.y1) - y1, y0 - std::max(s.y0, s.y1), 0.0});
          if (gx * gx + gy * gy < limitSq) out.push_back(i);
        }
      }
    }
  }

  size_t SegmentCount() const { return segs_.size(); }
  const Seg& Segment(size_t i) const { return segs_[i]; }

 private:
  // Truncated bucket coordinate clamped to 0..count - 1; NaN gives 0.
  static int32_t Index(double v, int32_t count) {
    if (!(v >= 1.0)) return 0;
    if (v >= double(count - 1)) return count - 1;
    return int32_t(v);
  }

  // Gap in bucket units from coordinate t to the span of bucket i, whose
  // first and last spans reach out to infinity, less a little for rounding.
  static double Gap(double t, int32_t i, int32_t count) {
    double gap = 0.0;
    if (i > 0 && t < i) gap = i - t;
    if (i < count - 1 && t > i + 1) gap = t - (i + 1);
    return std::max(gap - 1e-6, 0.0);
  }

  double Scan(size_t b, double x, double y, double best) const {
    for (size_t k = start_[b]; k < start_[b + 1]; ++k) best = std::min(best, SegDistSq(segs_[list_[k]], x, y));
    return best;
  }

  template <typename Fn>
  void ForEachBucket(Fn fn) const {
    for (size_t i = 0; i < segs_.size(); ++i) {
      const Seg& s = segs_[i];
      const int32_t c0 = Col(std::min(s.x0, s.x1)), c1 = Col(std::max(s.x0, s.x1));
      const int32_t r0 = Row(std::min(s.y0, s.y1)), r1 = Row(std::max(s.y0, s.y1));
      for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) fn(size_t(r) * size_t(cols_) + size_t(c), uint32_t(i));
    }
  }

  std::vector<Seg> segs_;
  double minX_, minY_, bucket_;
  int32_t cols_ = 1, rows_ = 1;
  std::vector<size_t> start_;
  std::vector<uint32_t> list_;
};

std::vector<Seg> CollectSegments(const std::vector<Poly>& polys) {
  std::vector<Seg> segs;
  auto addRing = [&](const Ring& ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const V2& p = ring[i];
      const V2& q = ring[i + 1 < ring.size() ? i + 1 : 0];
      segs.push_back({p.x, p.y, q.x, q.y});
    }
  };
  for (const Poly& poly : polys) {
    addRing(poly.outer);
    for (const Ring& hole : poly.holes) addRing(hole);
  }
  return segs;
}

}  // namespace

void BuildSdfFromPolys(const std::vector<Poly>& polys, double minX, double minY, double maxX,
                       double maxY, int32_t N, float bevelWidth, MeshData& out,
                       const std::function<void()>& alongside) {
  out.hasSdf = false;
  out.sdf.clear();
  out.sdfWidth = 0;
  out.sdfHeight = 0;
  const double dx = maxX - minX, dy = maxY - minY;
  if (!(dx > 0.0 && dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(minX) ||
      !std::isfinite(minY)) {
    if (alongside) alongside();
    return;
  }
  N = std::max(N, int32_t(8));

  const double cell = std::max(dx, dy) / N;
  const int32_t W = int32_t(std::clamp(std::ceil(dx / cell), 8.0, double(N)));
  const int32_t H = int32_t(std::clamp(std::ceil(dy / cell), 8.0, double(N)));
  const double cellX = dx / W, cellY = dy / H;
  const double t = (cellX + cellY) / 2;

  std::vector<uint8_t> coverage;
  RasterizePolys(polys, minX, minY, cellX, cellY, W, H, coverage);
  const std::vector<float> dist = SignedDistance(coverage.data(), W, H, 128);

  const float stroke = float(t) * StrokeTexels(dist);
  const bool fixedRange = bevelWidth > 0.0f && std::isfinite(bevelWidth);
  const double r = fixedRange ? double(bevelWidth) : std::max(1.1 * double(stroke), 4.0 * t);

  out.sdfWidth = W;
  out.sdfHeight = H;
  out.sdfRect[0] = float(minX);
  out.sdfRect[1] = float(minY);
  out.sdfRect[2] = float(maxX);
  out.sdfRect[3] = float(maxY);
  out.sdfRange = float(r);
  out.strokeHalfWidth = stroke;

  // The exact distances are most of the work; what needs only the range
  // (the extrusion) runs meanwhile.
  auto measure = [&] {
    // Buckets of at most eight texels: a wide range over a dense outline would
    // otherwise put thousands of segments in each bucket a tile looks at.
    const SegmentGrid grid(CollectSegments(polys), minX, minY, dx, dy,
                           std::max(2.0 * t, std::min(r, 8.0 * t)));
    const int32_t K = int32_t(std::ceil(r / grid.Bucket()));
    const double threshold = r / t + 2.0;
    const double rSq = r * r;

    out.sdf.resize(size_t(W) * size_t(H));
    auto store = [&](int32_t i, int32_t j, double magnitude) {
      const size_t at = size_t(i) * size_t(W) + size_t(j);
      const double value = coverage[at] >= 128 ? magnitude : -magnitude;
      out.sdf[size_t(H - 1 - i) * size_t(W) + size_t(j)] = FloatToHalf(float(value));
    };
    auto sampleX = [&](int32_t j) { return minX + (j + 0.5) * cellX; };
    auto sampleY = [&](int32_t i) { return minY + (H - 1 - i + 0.5) * cellY; };
    // Slack for rounding in the bounds below, far above it and far below a texel.
    const double slack =
        1e-9 * (r + std::fabs(minX) + std::fabs(minY) + std::fabs(maxX) + std::fabs(maxY));

    // Texels in tiles: one search at the tile's centre bounds the nearest
    // distance of every texel in it, and only the segments that can come within
    // that bound are measured per texel.
    // Rows of tiles write rows of their own, so they run on several threads;
    // each thread marks the segments it has gathered in a stamp of its own.
    struct Scratch {
      std::vector<uint32_t> stamp, found;
      uint32_t mark = 0;
    };
    std::vector<Scratch> scratch(ParallelWorkers());
    auto tiles = [&](auto tileSize) {
      constexpr int32_t kTile = decltype(tileSize)::value;
      const size_t tileRows = size_t((H + kTile - 1) / kTile);
      ParallelFor(tileRows, 16, [&](size_t worker, size_t tileRow) {
        Scratch& own = scratch[worker];
        if (own.stamp.empty()) own.stamp.assign(grid.SegmentCount(), 0);
        std::vector<uint32_t>& stamp = own.stamp;
        std::vector<uint32_t>& found = own.found;
        std::array<double, kTile * kTile> best;
        const int32_t i0 = int32_t(tileRow) * kTile;
        const int32_t i1 = std::min(i0 + kTile, H);
        for (int32_t j0 = 0; j0 < W; j0 += kTile) {
          const int32_t j1 = std::min(j0 + kTile, W);
          bool refine = false;
          for (int32_t i = i0; i < i1 && !refine; ++i)
            for (int32_t j = j0; j < j1; ++j)
              if (std::fabs(double(dist[size_t(i) * size_t(W) + size_t(j)])) < threshold)
                refine = true;
          if (!refine) {
            for (int32_t i = i0; i < i1; ++i)
              for (int32_t j = j0; j < j1; ++j) store(i, j, r);
            continue;
          }

          const double x0 = sampleX(j0), x1 = sampleX(j1 - 1);
          const double y0 = sampleY(i1 - 1), y1 = sampleY(i0);
          const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
          const double reach = 0.5 * std::hypot(x1 - x0, y1 - y0);
          const double limit =
              std::min(r, std::sqrt(grid.NearestSq(cx, cy, K, rSq)) + reach) + slack;
          found.clear();
          grid.Gather(x0, y0, x1, y1, limit, ++own.mark, stamp, found);

          // Segment by segment over the whole tile (the same arithmetic as
          // SegDistSq): each segment is loaded once per tile, not once per texel.
          std::array<double, kTile> xs;
          for (int32_t j = 0; j < kTile; ++j) xs[size_t(j)] = sampleX(j0 + j);
          best.fill(rSq);
          for (uint32_t index : found) {
            const Seg& s = grid.Segment(index);
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const double len2 = dx * dx + dy * dy;
            for (int32_t i = i0; i < i1; ++i) {
              const double y = sampleY(i);
              double* b = best.data() + size_t((i - i0) * kTile);
              if (len2 > 0.0) {
                const double along = (y - s.y0) * dy;
                for (size_t j = 0; j < size_t(kTile); ++j) {
                  const double t = std::clamp(((xs[j] - s.x0) * dx + along) / len2, 0.0, 1.0);
                  const double ex = s.x0 + t * dx - xs[j], ey = s.y0 + t * dy - y;
                  b[j] = std::min(b[j], ex * ex + ey * ey);
                }
              } else {
                const double ey = s.y0 + 0.0 * dy - y;
                for (size_t j = 0; j < size_t(kTile); ++j) {
                  const double ex = s.x0 + 0.0 * dx - xs[j];
                  b[j] = std::min(b[j], ex * ex + ey * ey);
                }
              }
            }
          }

          for (int32_t i = i0; i < i1; ++i) {
            for (int32_t j = j0; j < j1; ++j) {
              double magnitude = r;
              if (std::fabs(double(dist[size_t(i) * size_t(W) + size_t(j)])) < threshold)
                magnitude = std::min(r, std::sqrt(best[size_t((i - i0) * kTile + j - j0)]));
              store(i, j, magnitude);
            }
          }
        }
      });
    };
    // Tiles about a bucket across: a smaller tile reads as many buckets but
    // measures fewer segments per texel, where buckets are small because the
    // outline is dense or the range is short.
    if (grid.Bucket() < 6.0 * t) {
      tiles(std::integral_constant<int32_t, 4>{});
    } else {
      tiles(std::integral_constant<int32_t, 8>{});
    }
    out.hasSdf = true;
  };
  if (!alongside) return measure();
  std::exception_ptr failed;
  std::thread measuring;
  try {
    measuring = std::thread([&] {
      try {
        measure();
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    measure();  // no thread to be had: one after the other
    alongside();
    return;
  }
  try {
    alongside();
  } catch (...) {
    measuring.join();
    throw;
  }
  measuring.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace dvk
