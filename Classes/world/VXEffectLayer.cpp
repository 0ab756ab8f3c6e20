/*
 * Builds a set of particle batches once and plays numbered effects from them. An effect's row
 * names the batches it uses; in each, an idle system is moved to the place of the burst and
 * restarted. The batch table and particleBatches_ share their index, and a slot that is still null
 * makes its part of a burst silent, so bursts asked for before initData() show nothing.
 */
#include "world/VXEffectLayer.h"

#include "engine/Services.h"
#include "world/VXWorldTables.h"

VXEffectLayer* VXEffectLayer::create() {
    return engine::createAutoreleased<VXEffectLayer>();
}

void VXEffectLayer::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    initData();
}

void VXEffectLayer::initData() {
    // Entering the scene again (after a pause) must not build a second set.
    if (built_) {
        return;
    }
    // Set before the loop, so a batch that fails to load is not tried again on a later entry.
    built_ = true;
    for (std::size_t i = 0; i < world::kParticleBatches.size(); ++i) {
        const world::ParticleBatchInfo& info = world::kParticleBatches[i];
        engine::ParticleBatch* batch = engine::ParticleBatch::create(info.texture, 500);
        if (batch == nullptr) {
            continue;  // logged by the texture library; bursts of this batch play nothing
        }
        // Stored by table row, not appended, so a failed batch leaves its slot null and the others
        // keep their numbers. The table must not have more rows than kBatchCount.
        particleBatches_[i] = batch;
        addChild(batch);
        for (int n = 0; n < info.premade; ++n) {
            engine::ParticleSystem* system = engine::ParticleSystem::create(info.particleFile);
            if (system == nullptr) {
                break;
            }
            // Stopped systems are the idle ones that getParticleFromBatch() looks for.
            system->stopSystem();
            batch->addChild(system);
        }
    }
}

engine::ParticleSystem* VXEffectLayer::getParticleFromBatch(engine::ParticleBatch* batch,
                                                            const char* particleFile) {
    if (batch == nullptr) {
        return nullptr;
    }
    for (engine::ParticleSystem* system : batch->getSystems()) {
        if (!system->isActive()) {
            return system;
        }
    }
    if (particleFile == nullptr) {
        return nullptr;
    }
    engine::ParticleSystem* system = engine::ParticleSystem::create(particleFile);
    if (system == nullptr) {
        return nullptr;
    }
    // The new system stays in the batch, so later bursts can reuse it once it is idle.
    batch->addChild(system);
    return system;
}

void VXEffectLayer::playAnimateForBomb(const engine::Vec2& pos, int number) {
    const world::EffectInfo* effect = nullptr;
    for (const world::EffectInfo& info : world::kEffects) {
        if (info.number == number) {
            effect = &info;
        }
    }
    if (effect == nullptr) {
        engine::log("VXEffectLayer: no effect number %d", number);
        return;
    }
    for (int index : effect->batches) {
        // A negative index ends the list: 3, 5, -1 plays batches 3 and 5.
        if (index < 0) {
            break;
        }
        const auto i = static_cast<std::size_t>(index);
        // Without a file no system is added, so an effect that does not grow skips a batch whose
        // systems are all busy.
        const char* file = effect->grows ? world::kParticleBatches[i].particleFile : nullptr;
        engine::ParticleSystem* system = getParticleFromBatch(particleBatches_[i], file);
        if (system == nullptr) {
            continue;
        }
        system->setPosition(pos);
        // With no rate in the row, the system keeps the one it has.
        if (effect->emissionRate > 0.0f) {
            system->setEmissionRate(effect->emissionRate);
        }
        // Restarted last, so that the burst begins with the new place and rate.
        system->resetSystem();
    }
}

engine::ParticleBatch* VXEffectLayer::getParticleBatch(int index) const {
    // Checked as an int, because a negative index would become a huge number in the cast below.
    if (index < 0 || index >= kBatchCount) {
        return nullptr;
    }
    return particleBatches_[static_cast<std::size_t>(index)];
}
