#pragma once
// The particle bursts of a run: coin sparkles, wood and glass splinters, smoke puffs, the star
// burst of a prop. Every kind of particle lives in its own batch of pre-made, stopped systems; a
// burst restarts an idle one at the burst's place instead of making a new system.

#include <array>

#include "engine/Node.h"
#include "engine/Particles.h"

class VXMapLayer;

class VXEffectLayer : public engine::Layer {
  public:
    static constexpr int kBatchCount = 12;

    static VXEffectLayer* create();

    // ---- properties -----------------------------------------------------------------------
    virtual VXMapLayer* getMapLayer() const { return mapLayer_; }
    virtual void setMapLayer(VXMapLayer* map) { mapLayer_ = map; }

    // The batches are built once the layer is on screen.
    void onEnterTransitionDidFinish() override;
    void initData();

    // The first idle system of the batch; when all are busy a new one from `particleFile`, or
    // nullptr when no file is given.
    engine::ParticleSystem* getParticleFromBatch(engine::ParticleBatch* batch,
                                                 const char* particleFile);
    // Plays effect `number` (0 coin, 1 wood, 4 glass, 5 smoke, 6 stars) at `pos`; other numbers
    // play nothing.
    void playAnimateForBomb(const engine::Vec2& pos, int number);

    // Batch i, or nullptr before initData or for an index outside 0..11.
    engine::ParticleBatch* getParticleBatch(int index) const;

    VXEffectLayer() = default;

  protected:
    ~VXEffectLayer() override = default;

  private:
    VXMapLayer* mapLayer_ = nullptr;
    std::array<engine::ParticleBatch*, kBatchCount> particleBatches_{};
    bool built_ = false;
};
