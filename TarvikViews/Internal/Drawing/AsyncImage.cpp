#include "TarvikViews/AsyncImage.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace tarvik::views {

namespace detail {
namespace {

// Images by address, shared by every async image and filled from their loading threads. The
// oldest entries leave first once it holds `capacity` images.
class ImageCache {
public:
    static ImageCache& shared()
    {
        static ImageCache cache;
        return cache;
    }
    std::shared_ptr<const QImage> find(const std::string& url)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_images.find(url);
        return it == m_images.end() ? nullptr : it->second;
    }
    // Keeps the first image loaded for `url`, or (`replacing`) this one.
    void insert(const std::string& url, std::shared_ptr<const QImage> image, bool replacing = false)
    {
        std::lock_guard lock(m_mutex);
        const auto [it, added] = m_images.try_emplace(url, image);
        if (!added) {
            if (replacing)
                it->second = std::move(image);
            return;
        }
        m_order.push_back(url);
        if (m_order.size() > capacity) {
            m_images.erase(m_order.front());
            m_order.pop_front();
        }
    }

private:
    static constexpr std::size_t capacity = 128;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const QImage>> m_images;
    std::deque<std::string> m_order;
};

// What the loading thread found for one address.
struct LoadResult {
    std::string url;
    AsyncImagePhase::Kind kind = AsyncImagePhase::Kind::empty;
    std::shared_ptr<const QImage> image;
    friend bool operator==(const LoadResult&, const LoadResult&) = default;
};

// The most pixels a picture may decode to: addresses come from outside data (avatars, agents'
// pictures, tool output), and a small file can say it is a vast image.
constexpr qint64 maxImagePixels = 64'000'000;

bool withinPixels(QSize size, const AsyncImageLimits& limits)
{
    return qint64(size.width()) * qint64(size.height()) <= std::min<qint64>(maxImagePixels, limits.maxPixels);
}

// Fetches and decodes on the calling (worker) thread; nullptr when the address gives no image.
// The answer is read no further than the client's bound on any answer.
std::shared_ptr<const QImage> fetchImage(const std::string& url, const AsyncImageLimits& limits, std::stop_token stop)
{
    http::Request request;
    request.url = url;
    request.maxRedirects = 5;
    request.timeout = std::chrono::seconds(30);
    http::Response response = http::CurlHttpClient().send(request, stop);
    if (response.status < 200 || response.status >= 300 || response.body.size() > limits.maxBytes)
        return nullptr;
    QByteArray bytes = QByteArray::fromRawData(response.body.data(), qsizetype(response.body.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size a picture says it has is judged before any pixel is decoded; one that does not say
    // is not decoded at all.
    const QSize size = reader.size();
    if (!size.isValid() || !withinPixels(size, limits))
        return nullptr;
    auto image = std::make_shared<QImage>(reader.read());
    if (image->isNull())
        return nullptr;
    return image;
}

struct AsyncImageView {
    std::optional<std::string> url;
    double scale = 1;
    AsyncImageLimits limits;
    std::function<View(const AsyncImagePhase&)> content;

    View body(ViewContext& context) const
    {
        Binding<LoadResult> loaded = context.state<LoadResult>("loaded", {});
        AsyncImagePhase phase;
        if (url) {
            LoadResult result = loaded.get();
            if (auto cached = ImageCache::shared().find(*url))
                phase = withinPixels(cached->size(), limits)
                            ? AsyncImagePhase{AsyncImagePhase::Kind::success, LoadedImage(cached, scale)}
                            : AsyncImagePhase{AsyncImagePhase::Kind::failure};
            else if (result.url == *url && result.kind == AsyncImagePhase::Kind::failure)
                phase.kind = AsyncImagePhase::Kind::failure;
        }
        std::string address = url.value_or("");
        bool needed = url && phase.kind == AsyncImagePhase::Kind::empty;
        auto post = context.poster();
        const AsyncImageLimits bounds = limits;
        return content(phase).task(address, [address, needed, post, loaded, bounds](std::stop_token stop) {
            if (!needed)
                return;
            LoadResult result{address, AsyncImagePhase::Kind::failure, nullptr};
            try {
                if (auto image = fetchImage(address, bounds, stop)) {
                    ImageCache::shared().insert(address, image);
                    result = {address, AsyncImagePhase::Kind::success, image};
                }
            } catch (const http::Error& error) {
                if (error.kind == http::Error::Kind::cancelled)
                    return;
            }
            post([loaded, result] { loaded.set(result); });
        });
    }
};

} // namespace
} // namespace detail

View AsyncImage(std::optional<std::string> url, double scale, std::function<View(const AsyncImagePhase&)> content)
{
    return detail::AsyncImageView{std::move(url), scale, {}, std::move(content)};
}

View AsyncImage(std::optional<std::string> url, double scale, AsyncImageLimits limits,
                std::function<View(const AsyncImagePhase&)> content)
{
    return detail::AsyncImageView{std::move(url), scale, limits, std::move(content)};
}

View AsyncImage(std::optional<std::string> url, double scale, std::function<View(const LoadedImage&)> content,
                std::function<View()> placeholder)
{
    return AsyncImage(std::move(url), scale, [content, placeholder](const AsyncImagePhase& phase) -> View {
        return phase.image ? content(*phase.image) : placeholder();
    });
}

void rememberImage(const std::string& url, const LoadedImage& image)
{
    detail::ImageCache::shared().insert(url, image.m_image, true);
}

View AsyncImage(std::optional<std::string> url, double scale)
{
    return AsyncImage(
        std::move(url), scale, [](const LoadedImage& image) { return image.view(); },
        [] { return View(Color::grey(0.9)); });
}

} // namespace tarvik::views
