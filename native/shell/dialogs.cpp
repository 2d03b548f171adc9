#include "dialogs.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>

#include "gobject_ptr.h"
#include "main_thread.h"

namespace kavra::shell {

namespace {

// One dialog's answer, shared by the waiting worker and the main thread.
struct Answer {
  bool done = false;
  std::optional<std::string> path;
};

GtkFileFilter* extension_filter(const std::string& name, const std::vector<std::string>& extensions) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name.c_str());
  for (const auto& ext : extensions) gtk_file_filter_add_pattern(filter, case_insensitive_pattern(ext).c_str());
  return filter;
}

std::string joined(const std::vector<std::string>& extensions) {
  std::string out;
  for (const auto& ext : extensions) out += (out.empty() ? "" : ", ") + ext;
  return out;
}

// Puts a preset answer into the chooser as a user would leave it, then answers
// the chooser once it holds that file (a folder loads asynchronously), so the
// answer comes back through the chooser's own response.
void answer_with(GtkFileChooserNative* chooser, const std::optional<std::string>& preset) {
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  if (preset) {
    const std::string folder = std::filesystem::path(*preset).parent_path().string();
    const std::string name = std::filesystem::path(*preset).filename().string();
    switch (gtk_file_chooser_get_action(files)) {
      case GTK_FILE_CHOOSER_ACTION_SAVE:
        gtk_file_chooser_set_current_folder(files, folder.c_str());
        gtk_file_chooser_set_current_name(files, name.c_str());
        break;
      case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
        gtk_file_chooser_set_current_folder(files, preset->c_str());
        break;
      default:
        gtk_file_chooser_set_filename(files, preset->c_str());
    }
  }
  struct Pending {
    GObjectPtr<GtkFileChooserNative> chooser;
    std::optional<std::string> preset;
    int tries = 0;
  };
  auto* pending = new Pending{GObjectPtr<GtkFileChooserNative>(GTK_FILE_CHOOSER_NATIVE(g_object_ref(chooser))), preset};
  g_timeout_add(50, +[](gpointer data) -> gboolean {
    auto* p = static_cast<Pending*>(data);
    if (p->preset && ++p->tries < 100) {
      GCharPtr now(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(p->chooser.get())));
      if (!now || std::string(now.get()) != *p->preset) return G_SOURCE_CONTINUE;
    }
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(p->chooser.get()));
    g_signal_emit_by_name(p->chooser.get(), "response", p->preset ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    delete p;
    return G_SOURCE_REMOVE;
  }, pending);
}

}  // namespace

void GtkFileDialogs::shut_down() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  answered_.notify_all();
}

std::optional<std::string> GtkFileDialogs::run(std::function<GtkFileChooserNative*(GtkWindow* parent)> make) {
  if (g_main_context_is_owner(g_main_context_default())) {
    // Waiting here would stall the loop that shows the dialog.
    std::cerr << "kavra: a file dialog was asked for on the main thread; answered as cancelled\n";
    return std::nullopt;
  }
  auto answer = std::make_shared<Answer>();
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return std::nullopt;
  }
  auto preset = automation_answers_.take();
  post_to_main([this, answer, preset, make = std::move(make)] {
    GtkFileChooserNative* chooser = make(parent_);
    struct Context {
      GtkFileDialogs* self;
      std::shared_ptr<Answer> answer;
    };
    auto context = std::make_unique<Context>(Context{this, answer});
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          auto* ctx = static_cast<Context*>(data);
          std::optional<std::string> path;
          if (response == GTK_RESPONSE_ACCEPT) {
            GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
            if (file) path = std::string(file.get());
          }
          {
            std::lock_guard lock(ctx->self->mutex_);
            ctx->answer->path = std::move(path);
            ctx->answer->done = true;
            ctx->self->answered_.notify_all();
          }
          g_object_unref(dialog);  // the reference `make` returned
        }),
        context.release(),
        +[](gpointer data, GClosure*) { std::unique_ptr<Context> owned(static_cast<Context*>(data)); },
        G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    if (preset) answer_with(chooser, *preset);
  });
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return answer->done || shut_down_; });
  return answer->done ? answer->path : std::nullopt;
}

std::optional<std::string> GtkFileDialogs::pick_file(const std::optional<std::string>& title,
                                                     const std::vector<std::string>& extensions) {
  return run([title, extensions](GtkWindow* parent) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title ? title->c_str() : "Open File", parent,
                                                                GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    if (!extensions.empty()) {
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), extension_filter(joined(extensions), extensions));
    }
    return chooser;
  });
}

std::optional<std::string> GtkFileDialogs::pick_folder(const std::optional<std::string>& title) {
  return run([title](GtkWindow* parent) {
    return gtk_file_chooser_native_new(title ? title->c_str() : "Choose Folder", parent,
                                       GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
  });
}

std::optional<std::string> GtkFileDialogs::save_file(const std::string& suggested_name, const std::string& filter_name,
                                                     const std::string& extension) {
  return run([suggested_name, filter_name, extension](GtkWindow* parent) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    // The chooser asks before an existing file is replaced.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), extension_filter(filter_name, {extension}));
    return chooser;
  });
}

}  // namespace kavra::shell
