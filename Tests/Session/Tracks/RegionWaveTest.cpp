// Regions as the peak cache sees them: their shape, envelope and a virtual region's sub-regions,
// found on the element a view hands over as its cookie.
#include "Session/Tracks/VRegion.h"

#include <gtest/gtest.h>

TEST(RegionWave, ShapeAndEnvelopeAsTheCacheReadsThem)
{
    N::Ref<Region> region(new Region(2, UString("take"), 10000, 1500));
    region->SetFadeIn(200);
    region->SetGain(false, -6.0);
    region->AddEnvelopePointWithGain(1000, 500, -12.0);
    N::Element* cookie = region.get();
    auto* wave = dynamic_cast<WaveRegion*>(cookie);
    ASSERT_NE(wave, nullptr);
    EXPECT_FALSE(wave->IsVirtualWave());
    WaveRegion::Shape shape = wave->GetWaveShape();
    EXPECT_EQ(shape.start, 1500);
    EXPECT_EQ(shape.length, 10000);
    EXPECT_EQ(shape.fadeIn, 200);
    EXPECT_DOUBLE_EQ(shape.gain, -6.0);
    EXPECT_DOUBLE_EQ(shape.ratio, 1.0);
    ASSERT_EQ(wave->GetWaveEnvelopeCount(), 1u);
    WaveRegion::GainPoint point = wave->GetWaveEnvelopePoint(0);
    EXPECT_EQ(point.start, 1000);
    EXPECT_EQ(point.length, 500);
    EXPECT_DOUBLE_EQ(point.gain, -12.0);
    EXPECT_EQ(wave->GetWaveSubRegionCount(), 0u);
}

TEST(RegionWave, VirtualRegionHandsOverItsSubRegions)
{
    N::Ref<VRegion> virtualRegion(new VRegion(0, UString("mix"), 4000, 0));
    virtualRegion->AddRegion(new Region(-1, UString("a"), 2000, 0));
    virtualRegion->AddRegion(new Region(-1, UString("b"), 2000, 2000));
    N::Element* cookie = virtualRegion.get();
    auto* wave = dynamic_cast<WaveRegion*>(cookie);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->IsVirtualWave());
    ASSERT_EQ(wave->GetWaveSubRegionCount(), 2u);
    EXPECT_EQ(wave->GetWaveSubRegion(1)->GetWaveShape().start, 2000);
    EXPECT_EQ(wave->GetWaveSubRegion(2), nullptr);
    // The cache marks each sub-region with the virtual region it draws it for.
    WaveRegion* sub = wave->GetWaveSubRegion(0);
    sub->SetWaveParent(wave);
    EXPECT_EQ(virtualRegion->GetRegions()[0]->GetParent(), virtualRegion.get());
    // Each sub-region is an element too: the cookie its missing peaks are asked with.
    EXPECT_NE(dynamic_cast<N::Element*>(sub), nullptr);
}
