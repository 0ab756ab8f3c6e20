package runatest;

import android.content.res.AssetManager;
import com.kavo.game.runa.runa;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * Loads the Android glue into this JVM and checks it the way the phone uses it: the entry point
 * called by the activity, the back key's call into the activity, calls that cannot be made, and
 * the asset pack copied out of the package.
 *
 * <p>Arguments: the test library, then the group to run (entry, bridge or assets). Each group
 * runs in a JVM of its own, because the entry point sets up the process once. Prints one line
 * per failed check and a closing "N passed, N failed"; exits non-zero when a check failed.
 */
public final class JniHarness {
    private static final String HOST = "com/kavo/game/runa/runa";

    private int passed;
    private final List<String> failures = new ArrayList<>();
    private final List<Path> scratch = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: JniHarness LIBRARY entry|bridge|assets");
            System.exit(2);
        }
        runa.loadLibrary(new File(args[0]).getAbsolutePath());
        JniHarness harness = new JniHarness();
        try {
            switch (args[1]) {
                case "entry":
                    harness.entryPoint();
                    break;
                case "bridge":
                    harness.hostBridge();
                    break;
                case "assets":
                    harness.assetPack();
                    break;
                default:
                    System.err.println("unknown group " + args[1]);
                    System.exit(2);
            }
        } catch (Throwable unexpected) {
            harness.fail("the " + args[1] + " checks threw " + unexpected);
            unexpected.printStackTrace();
        } finally {
            harness.removeScratch();
        }
        System.out.println(args[1] + ": " + harness.passed + " passed, " + harness.failures.size()
                + " failed");
        System.exit(harness.failures.isEmpty() ? 0 : 1);
    }

    // ---- entry point ---------------------------------------------------------------------

    private void entryPoint() throws IOException {
        expect(Probe.applicationClass() == null, "no application object before the entry point");

        Path files = folder("files");
        Path assets = folder("assets");
        write(assets.resolve("res/box.plist"), "<plist/>");
        Probe.recordLog();
        new runa(files.toFile(), new AssetManager(assets)).nativeInit();

        expect(count(Probe.logLines(), "D/main: runa_android_init") == 1,
                "one debug line tagged main names the entry point, got "
                        + Arrays.toString(Probe.logLines()));
        expect(countWithTag(Probe.logLines(), "main") == 1,
                "nothing else is logged under main: " + Arrays.toString(Probe.logLines()));
        expect("RunaApp".equals(Probe.applicationClass()),
                "the entry point creates the game's application object, got "
                        + Probe.applicationClass());
        expect(files.toFile().getAbsolutePath().equals(Probe.dataDirectory()),
                "settings live in the files folder, got " + Probe.dataDirectory());
        expect(Probe.writeSetting("probe-key", "probe-value"), "the settings store flushes");
        expect(filesContaining(files, "probe-key") == 1,
                "the flushed store is a file in the files folder");
        expect(files.resolve("pack").toString().equals(Probe.resourceRoot()),
                "resources are read from the copied pack, got " + Probe.resourceRoot());

        // A recreated activity enters again: same application, the line again, nothing else.
        long first = Probe.applicationAddress();
        new runa(files.toFile(), new AssetManager(assets)).nativeInit();
        expect(Probe.applicationAddress() == first, "a second entry keeps the application object");
        expect(count(Probe.logLines(), "D/main: runa_android_init") == 2,
                "each entry writes its line");
        expect(countWithPriority(Probe.logLines(), 'E') == 0,
                "a normal start logs no error: " + Arrays.toString(Probe.logLines()));
    }

    // ---- host bridge ---------------------------------------------------------------------

    /** A call that must fail without effect, and what its one log line contains. */
    private static final class FailingCall {
        final String label;
        final String className;
        final String method;
        final String signature;
        final String logged;

        FailingCall(String label, String className, String method, String signature,
                String logged) {
            this.label = label;
            this.className = className;
            this.method = method;
            this.signature = signature;
            this.logged = logged;
        }
    }

    private static final FailingCall[] FAILING_CALLS = {
        new FailingCall("missing class", "com/kavo/game/runa/gone", "exitGame", "()V",
                "class not found"),
        new FailingCall("missing method", HOST, "leaveGame", "()V", "no such static method"),
        new FailingCall("instance method", HOST, "nativeInit", "()V", "no such static method"),
        new FailingCall("method that throws", HOST, "explode", "()V",
                "java.lang.IllegalStateException: the host refuses"),
        new FailingCall("arguments in the signature", HOST, "exitGame", "(I)V", "refused"),
        new FailingCall("a result in the signature", HOST, "exitGame", "()I", "refused"),
        new FailingCall("malformed class name", "com//runa", "exitGame", "()V", "refused"),
        new FailingCall("class initialiser", HOST, "<clinit>", "()V", "refused"),
    };

    private void hostBridge() throws IOException {
        Path files = folder("files");
        Probe.recordLog();
        new runa(files.toFile(), new AssetManager(folder("assets"))).nativeInit();

        runa.exitCalls.set(0);
        Probe.pressBack();
        expect(runa.exitCalls.get() == 1, "the back key reaches exitGame()V once");
        Probe.pressBack();
        expect(runa.exitCalls.get() == 2, "and once more on the next press");

        for (FailingCall call : FAILING_CALLS) {
            String target = call.className + "." + call.method + call.signature;
            int before = runa.exitCalls.get();
            for (int attempt = 1; attempt <= 2; attempt++) {
                boolean result;
                try {
                    result = Probe.callHost(call.className, call.method, call.signature);
                } catch (Throwable leaked) {
                    fail(call.label + ": an exception came back to Java: " + leaked);
                    continue;
                }
                expect(!result, call.label + ": call " + attempt + " reports no effect");
            }
            expect(runa.exitCalls.get() == before, call.label + ": exitGame did not run");
            String[] lines = linesAbout(target);
            expect(lines.length == 1,
                    call.label + ": logged once for two calls, got " + Arrays.toString(lines));
            expect(lines.length == 1 && lines[0].contains(call.logged),
                    call.label + ": the line says \"" + call.logged + "\"");
        }

        // The game's own thread is not a thread the VM started; the first call attaches it and
        // the app's class comes through the activity's class loader.
        runa.exitCalls.set(0);
        expect(Probe.callHostFromNewThread(HOST, "exitGame", "()V", 300),
                "calls from a native thread reach the host");
        expect(runa.exitCalls.get() == 300, "each of them once, got " + runa.exitCalls.get());
        expect(attachedNativeThreads() == 0,
                "the thread is detached when it ends, still attached: " + attachedNativeThreads());
        expect(Probe.callHostFromNewThread(HOST, "exitGame", "()V", 1),
                "a second native thread is attached as well");
        expect(!Probe.callHostFromNewThread("com/kavo/game/runa/absent", "exitGame", "()V", 2),
                "a missing class fails from a native thread too");
        expect(linesAbout("com/kavo/game/runa/absent.exitGame()V").length == 1,
                "and is logged once");

        // An exception raised before the call belongs to whoever raised it.
        runa.exitCalls.set(0);
        boolean thrownThrough = false;
        try {
            Probe.callHostWithPendingException(HOST, "exitGame", "()V");
        } catch (IllegalStateException expected) {
            thrownThrough = "raised by the probe".equals(expected.getMessage());
        }
        expect(thrownThrough, "a pending exception is left for its owner");
        expect(runa.exitCalls.get() == 0, "no call is made while an exception is pending");
        expect(linesAbout(HOST + ".exitGame()V").length == 1
                        && linesAbout(HOST + ".exitGame()V")[0].contains("already pending"),
                "the skipped call is logged");
    }

    // ---- asset pack ----------------------------------------------------------------------

    private void assetPack() throws IOException {
        Path files = folder("files");
        Path assets = folder("assets");
        byte[] big = new byte[300_000];
        for (int i = 0; i < big.length; i++) {
            big[i] = (byte) (i * 31 + i / 256);
        }
        String font = "info face=\"跑酷\" size=24\nchar id=36305\n";
        write(assets.resolve("res/box.plist"), "<plist>v1</plist>");
        write(assets.resolve("res/font/futura.fnt"), font);
        Files.createDirectories(assets.resolve("res/sound"));
        Files.write(assets.resolve("res/sound/music.mp3"), big);
        write(assets.resolve("res.stamp"), "v1");

        Probe.recordLog();
        new runa(files.toFile(), new AssetManager(assets)).nativeInit();
        expect(files.resolve("pack").toString().equals(Probe.resourceRoot()),
                "the copy is the resource root, got " + Probe.resourceRoot());
        expect(Arrays.equals(bytes("<plist>v1</plist>"), Probe.readResource("res/box.plist")),
                "a text file comes through");
        expect(Arrays.equals(bytes(font), Probe.readResource("res/font/futura.fnt")),
                "a nested file with UTF-8 text comes through");
        expect(Arrays.equals(big, Probe.readResource("res/sound/music.mp3")),
                "a binary file larger than one read comes through byte for byte");

        // A new package (new stamp) replaces the copy, dropping files it no longer has.
        write(assets.resolve("res/box.plist"), "<plist>v2</plist>");
        // (A package has no empty folders.)
        Files.delete(assets.resolve("res/font/futura.fnt"));
        Files.delete(assets.resolve("res/font"));
        write(assets.resolve("res.stamp"), "v2");
        new runa(files.toFile(), new AssetManager(assets)).nativeInit();
        expect(Arrays.equals(bytes("<plist>v2</plist>"), Probe.readResource("res/box.plist")),
                "the new package's file replaces the old one: "
                        + Arrays.toString(Probe.logLines()));
        expect(Probe.readResource("res/font/futura.fnt") == null,
                "a file the new package lacks is gone");

        // A package entry that cannot be read keeps the copy in use.
        write(assets.resolve("res/box.plist"), "<plist>v3</plist>");
        write(assets.resolve("res.stamp"), "v3");
        AssetManager damaged = new AssetManager(assets);
        damaged.makeUnreadable("res/box.plist");
        new runa(files.toFile(), damaged).nativeInit();
        expect(Arrays.equals(bytes("<plist>v2</plist>"), Probe.readResource("res/box.plist")),
                "a failed copy leaves the previous one in use");
        expect(count(Probe.logLines(), "E/jni: reading the package: java.io.IOException: "
                        + "damaged entry res/box.plist") == 1,
                "the package's exception is logged: " + Arrays.toString(Probe.logLines()));
        expect(!Files.exists(files.resolve("pack.partial")), "no half copy is left behind");
    }

    // ---- helpers -------------------------------------------------------------------------

    private void expect(boolean condition, String what) {
        if (condition) {
            passed++;
        } else {
            fail(what);
        }
    }

    private void fail(String what) {
        failures.add(what);
        System.out.println("FAILED: " + what);
    }

    private Path folder(String name) throws IOException {
        Path dir = Files.createTempDirectory("runa-jvm-" + name + "-");
        scratch.add(dir);
        return dir.toRealPath();
    }

    private void removeScratch() throws IOException {
        for (Path dir : scratch) {
            try (Stream<Path> all = Files.walk(dir)) {
                for (Path p : (Iterable<Path>) all.sorted(Comparator.reverseOrder())::iterator) {
                    Files.deleteIfExists(p);
                }
            }
        }
    }

    private static void write(Path file, String text) throws IOException {
        Files.createDirectories(file.getParent());
        Files.write(file, bytes(text));
    }

    private static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static int count(String[] lines, String line) {
        return (int) Arrays.stream(lines).filter(line::equals).count();
    }

    /** Lines are "P/tag: text". */
    private static int countWithTag(String[] lines, String tag) {
        return (int) Arrays.stream(lines)
                .filter(l -> l.length() > 2 && l.substring(2).startsWith(tag + ": "))
                .count();
    }

    private static int countWithPriority(String[] lines, char priority) {
        return (int) Arrays.stream(lines).filter(l -> l.charAt(0) == priority).count();
    }

    /** Threads the glue attached (it names them "runa-native") that the VM still knows. */
    private static long attachedNativeThreads() {
        return Thread.getAllStackTraces().keySet().stream()
                .filter(t -> t.getName().equals("runa-native"))
                .count();
    }

    private static String[] linesAbout(String target) {
        return Arrays.stream(Probe.logLines())
                .filter(l -> l.contains(" " + target + " "))
                .toArray(String[]::new);
    }

    private static int filesContaining(Path dir, String text) throws IOException {
        int found = 0;
        try (Stream<Path> entries = Files.list(dir)) {
            for (Path p : (Iterable<Path>) entries::iterator) {
                if (Files.isRegularFile(p)
                        && new String(Files.readAllBytes(p), StandardCharsets.UTF_8)
                                   .contains(text)) {
                    found++;
                }
            }
        }
        return found;
    }
}
