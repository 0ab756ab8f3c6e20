package android.content.res;

import java.io.FileNotFoundException;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashSet;
import java.util.Set;
import java.util.stream.Stream;

/**
 * The two methods of the app's AssetManager that the glue uses, served from a folder. Like the
 * real one, list() gives an empty array for a file and for a missing folder, open() throws for a
 * missing file, and its streams hand out data in small pieces.
 */
public final class AssetManager {
    private final Path root;
    private final Set<String> unreadable = new HashSet<>();

    public AssetManager(Path root) {
        this.root = root;
    }

    /** Makes open(name) throw, as for a damaged package entry. */
    public void makeUnreadable(String name) {
        unreadable.add(name);
    }

    public String[] list(String path) throws IOException {
        Path folder = root.resolve(path);
        if (!Files.isDirectory(folder)) {
            return new String[0];
        }
        try (Stream<Path> entries = Files.list(folder)) {
            return entries.map(p -> p.getFileName().toString()).sorted().toArray(String[]::new);
        }
    }

    public InputStream open(String fileName) throws IOException {
        if (unreadable.contains(fileName)) {
            throw new IOException("damaged entry " + fileName);
        }
        Path file = root.resolve(fileName);
        if (!Files.isRegularFile(file)) {
            throw new FileNotFoundException(fileName);
        }
        return new FilterInputStream(Files.newInputStream(file)) {
            @Override
            public int read(byte[] buffer, int offset, int length) throws IOException {
                return super.read(buffer, offset, Math.min(length, 1000));
            }
        };
    }
}
