package com.kavo.game.runa;

import android.os.Bundle;
import android.util.Log;
import org.libsdl.app.SDLActivity;

/**
 * The host activity. SDL's activity creates the GL view and carries touches, keys and sound
 * between the phone and the native side; this class names the libraries to load (the game's is
 * "runa", libruna.so), hands itself to the game's native entry point and offers the one service
 * the game calls: exitGame(), which leaves the game.
 */
public class runa extends SDLActivity {
    private static final String TAG = "runa";

    /** The activity on screen, for exitGame(); null while there is none. */
    private static volatile runa current;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_mixer", "runa"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        // Loads the libraries and creates the view.
        super.onCreate(savedInstanceState);
        current = this;
        try {
            nativeInit();
        } catch (UnsatisfiedLinkError notLoaded) {
            // SDL has already told the player that the libraries could not be loaded.
            Log.e(TAG, "the game's library is not loaded", notLoaded);
        }
    }

    @Override
    protected void onDestroy() {
        if (current == this) {
            current = null;
        }
        super.onDestroy();
    }

    /**
     * The back key belongs to the game: its loading scene, start menu and pre-run scene answer it
     * by calling exitGame(), and a run ignores it.
     */
    @Override
    public void onBackPressed() {}

    /**
     * Leaves the game. Called by the game on its own thread (through JNI, signature "()V"); the
     * activity is finished on the UI thread.
     */
    public static void exitGame() {
        final runa activity = current;
        if (activity == null) {
            return;
        }
        activity.runOnUiThread(activity::finish);
    }

    /** The game's native entry point: sets the native side up and creates the application. */
    private native void nativeInit();
}
