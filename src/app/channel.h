// A one-message channel between a worker thread and the main thread: the worker owns the sender
// and sends at most once; the main thread polls the receiver without waiting. When the sender is
// dropped without sending, the receiver learns that nothing will come. A send to a dropped
// receiver is discarded.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ivelorn {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> message;
    bool sender_gone = false;
};

template <class T>
class Sender {
  public:
    Sender() = default;
    explicit Sender(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            s_ = std::move(other.s_);
        }
        return *this;
    }
    ~Sender() { close(); }

    // Hands the message over and closes the sending side.
    void send(T message) {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            if (!s_->message) s_->message = std::move(message);
        }
        close();
    }

  private:
    void close() {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            s_->sender_gone = true;
        }
        s_->changed.notify_all();
        s_.reset();
    }
    std::shared_ptr<ChannelState<T>> s_;
};

enum class RecvStatus : uint8_t {
    Empty,         // nothing yet; the sender still works
    Disconnected,  // the sender is gone without a message; none will come
    Message,       // the message, taken
};

template <class T>
struct Received {
    RecvStatus status = RecvStatus::Empty;
    std::optional<T> message;
};

template <class T>
class Receiver {
  public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}

    // Never blocks.
    Received<T> try_recv() {
        if (!s_) return {RecvStatus::Disconnected, std::nullopt};
        std::lock_guard lock(s_->mutex);
        return take_locked();
    }
    // Blocks until the message arrives or the sender is gone.
    Received<T> recv() {
        if (!s_) return {RecvStatus::Disconnected, std::nullopt};
        std::unique_lock lock(s_->mutex);
        s_->changed.wait(lock, [&] { return s_->message.has_value() || s_->sender_gone; });
        return take_locked();
    }

  private:
    Received<T> take_locked() {
        if (s_->message) {
            Received<T> r{RecvStatus::Message, std::move(s_->message)};
            s_->message.reset();
            return r;
        }
        return {s_->sender_gone ? RecvStatus::Disconnected : RecvStatus::Empty, std::nullopt};
    }
    std::shared_ptr<ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace ivelorn
