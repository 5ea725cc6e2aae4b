#pragma once

// What turns a pipeline's pictures into images for the view: the film's
// own Y'CbCr turned into RGB, into images used again.
#include <QImage>
#include <QSize>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <gst/video/video.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Turns Y'CbCr into RGB exactly, by the film's own matrix and range.
// GStreamer's own 8-bit conversion to RGB comes out a few levels off (its
// coefficients are kept to 8 bits), enough to shift greys by a step and
// greens by four; the pipeline hands over 4:2:0 Y'CbCr (I420) at the
// view's size instead, and each picture is turned here, on the streaming
// thread, eight pixels at a time where the processor can (each pair of
// pixels shares its chroma).
class YCbCrToRgb {
public:
    // Ready for pictures of that matrix and range.
    void prepare(const GstVideoColorimetry& colorimetry) {
        if (mReady && colorimetry.matrix == mMatrix && colorimetry.range == mRange)
            return;
        mReady = true;
        mMatrix = colorimetry.matrix;
        mRange = colorimetry.range;
        gdouble kr = 0.299;
        gdouble kb = 0.114;
        if (!gst_video_color_matrix_get_Kr_Kb(colorimetry.matrix, &kr, &kb)) {
            kr = 0.299;
            kb = 0.114;
        }
        const double kg = 1.0 - kr - kb;
        const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
        const double yScale = full ? 1.0 : 255.0 / 219.0;
        const double cScale = full ? 1.0 : 255.0 / 224.0;
        const double yOffset = full ? 0.0 : 16.0;
        // Each level is a sum of its parts: luma * y + chroma * its weight + the offset.
        const double rv = 2.0 * (1.0 - kr) * cScale;
        const double bu = 2.0 * (1.0 - kb) * cScale;
        const double gu = -2.0 * kb * (1.0 - kb) / kg * cScale;
        const double gv = -2.0 * kr * (1.0 - kr) / kg * cScale;
        mY = float(yScale);
        mRv = float(rv);
        mGu = float(gu);
        mGv = float(gv);
        mBu = float(bu);
        const double lumaOffset = -yOffset * yScale;
        mR0 = float(lumaOffset - 128.0 * rv);
        mG0 = float(lumaOffset - 128.0 * (gu + gv));
        mB0 = float(lumaOffset - 128.0 * bu);
    }

    // One row of pixels from its luma and the chroma of its pair of rows
    // (half as wide, rounded up) into 0xffRRGGBB.
    void row(const uchar* luma, const uchar* cb, const uchar* cr, QRgb* out, int width) const {
        int x = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128 y = _mm_set1_ps(mY);
        const __m128 rv = _mm_set1_ps(mRv);
        const __m128 gu = _mm_set1_ps(mGu);
        const __m128 gv = _mm_set1_ps(mGv);
        const __m128 bu = _mm_set1_ps(mBu);
        const __m128 r0 = _mm_set1_ps(mR0);
        const __m128 g0 = _mm_set1_ps(mG0);
        const __m128 b0 = _mm_set1_ps(mB0);
        const __m128i opaque = _mm_set1_epi8(char(0xff));
        for (; x + 8 <= width; x += 8) {
            // Eight lumas and four chromas, each chroma twice, as 32-bit floats.
            const __m128i l16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x)), zero);
            int cbBits;
            int crBits;
            std::memcpy(&cbBits, cb + x / 2, 4);
            std::memcpy(&crBits, cr + x / 2, 4);
            __m128i u16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(cbBits), zero);
            __m128i v16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(crBits), zero);
            u16 = _mm_unpacklo_epi16(u16, u16);
            v16 = _mm_unpacklo_epi16(v16, v16);
            __m128i rgb16[3][2];
            for (int half = 0; half < 2; ++half) {
                const auto widen = [&](__m128i v) {
                    return _mm_cvtepi32_ps(half ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero));
                };
                const __m128 l = _mm_mul_ps(widen(l16), y);
                const __m128 u = widen(u16);
                const __m128 v = widen(v16);
                const __m128 r = _mm_add_ps(_mm_add_ps(l, r0), _mm_mul_ps(v, rv));
                const __m128 g = _mm_add_ps(_mm_add_ps(l, g0), _mm_add_ps(_mm_mul_ps(u, gu), _mm_mul_ps(v, gv)));
                const __m128 b = _mm_add_ps(_mm_add_ps(l, b0), _mm_mul_ps(u, bu));
                rgb16[0][half] = _mm_cvtps_epi32(r);
                rgb16[1][half] = _mm_cvtps_epi32(g);
                rgb16[2][half] = _mm_cvtps_epi32(b);
            }
            // Packing with saturation clamps each level to 0..255.
            const __m128i r8 = _mm_packus_epi16(_mm_packs_epi32(rgb16[0][0], rgb16[0][1]), zero);
            const __m128i g8 = _mm_packus_epi16(_mm_packs_epi32(rgb16[1][0], rgb16[1][1]), zero);
            const __m128i b8 = _mm_packus_epi16(_mm_packs_epi32(rgb16[2][0], rgb16[2][1]), zero);
            // In memory a pixel is B, G, R, A.
            const __m128i bg = _mm_unpacklo_epi8(b8, g8);
            const __m128i ra = _mm_unpacklo_epi8(r8, opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(bg, ra));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
        }
#endif
        for (; x < width; ++x) {
            const float l = luma[x] * mY;
            const float u = cb[x / 2];
            const float v = cr[x / 2];
            out[x] = qRgb(level(l + mR0 + v * mRv), level(l + mG0 + (u * mGu + v * mGv)), level(l + mB0 + u * mBu));
        }
    }

private:
    // Rounded to the nearest, as the eight-at-a-time path rounds.
    static int level(float value) { return std::clamp(int(std::nearbyint(value)), 0, 255); }
    bool mReady = false;
    GstVideoColorMatrix mMatrix = GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    GstVideoColorRange mRange = GST_VIDEO_COLOR_RANGE_UNKNOWN;
    float mY = 1.0f;
    float mRv = 0.0f;
    float mGu = 0.0f;
    float mGv = 0.0f;
    float mBu = 0.0f;
    float mR0 = 0.0f;
    float mG0 = 0.0f;
    float mB0 = 0.0f;
};

// The images pictures are drawn into, used again once nobody else holds
// them: a new image of a megabyte a frame would cost its pages afresh each
// time. Only the streaming thread takes from it.
class ImagePool {
public:
    // An image of that size that only the pool holds: written into, it is
    // not copied.
    QImage& take(QSize size) {
        for (QImage& image : mImages)
            if (image.size() == size && isFree(image))
                return image;
        for (QImage& image : mImages)
            if (image.isNull() || isFree(image))
                return image = QImage(size, QImage::Format_RGB32);
        // All are still held (a GUI thread behind): the oldest is left to
        // its holders and its place taken by a new one.
        QImage& image = mImages[mNext++ % mImages.size()];
        return image = QImage(size, QImage::Format_RGB32);
    }

private:
    static bool isFree(const QImage& image) {
        if (!image.isDetached())
            return false;
        // Whatever its last other holder read of it comes before this.
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }
    std::array<QImage, 4> mImages;
    std::size_t mNext = 0;
};
