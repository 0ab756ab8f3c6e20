#pragma once
// The application package's files as the app's AssetManager (android.content.res.AssetManager)
// shows them, read through JNI on the thread that made the source.

#include <jni.h>

#include "AssetPack.h"

namespace runa::android {

class JavaAssetSource : public AssetSource {
  public:
    // `assetManager` is used as given for the life of the source: keep it (and `env`, the
    // calling thread's) valid until the source is gone.
    JavaAssetSource(JNIEnv* env, jobject assetManager);

    // AssetManager.list(folder); empty when it throws or gives null.
    std::vector<std::string> list(const std::string& folder) override;
    // AssetManager.open(file), read to the end; nullopt when anything on the way throws.
    std::optional<std::string> read(const std::string& file) override;

    // The Java exceptions met so far, as toString() gives them (the last one).
    const std::string& lastProblem() const { return lastProblem_; }

  private:
    JNIEnv* env_;
    jobject assets_;
    std::string lastProblem_;  // ""
};

// The files folder (Context.getFilesDir()) of `context`, or "" when it cannot be had.
std::string filesDirectoryOf(JNIEnv* env, jobject context);
// Context.getAssets() of `context` as a local reference, or null.
jobject assetManagerOf(JNIEnv* env, jobject context);

}  // namespace runa::android
