package com.kavo.game.runa;

import android.content.res.AssetManager;
import java.io.File;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Stands in for the host activity in the JVM test: the same class name, the same native entry
 * and the same static exitGame(), which counts its calls instead of finishing anything.
 */
public class runa {
    /** How often exitGame() ran; the game may call it from any thread. */
    public static final AtomicInteger exitCalls = new AtomicInteger();

    public static void exitGame() {
        exitCalls.incrementAndGet();
    }

    /** A host method that fails, for the bridge's handling of exceptions. */
    public static void explode() {
        throw new IllegalStateException("the host refuses");
    }

    /** Loads the glue as the activity does, from this class and so with its class loader. */
    public static void loadLibrary(String path) {
        System.load(path);
    }

    private final File filesDir;
    private final AssetManager assets;

    public runa(File filesDir, AssetManager assets) {
        this.filesDir = filesDir;
        this.assets = assets;
    }

    public File getFilesDir() {
        return filesDir;
    }

    public AssetManager getAssets() {
        return assets;
    }

    public native void nativeInit();
}
