// "Add another" under each field of the modify form: a further empty input
// for one more value, with the empty shown value that marks it as new, so
// that the update adds what is typed into it. Without this script the form
// offers one empty input per field, as the program writes it. The texts
// come from the form's data attributes when the page is in another
// language.
(function () {
  "use strict";
  var fill = function (pattern, value) {
    return pattern.replace("{1}", function () { return value; });
  };
  var inputsOf = function (box) {
    return box.querySelectorAll("input:not([type=hidden]), textarea");
  };
  document.querySelectorAll("form.change-form .values").forEach(function (box) {
    var inputs = inputsOf(box);
    if (!inputs.length) {
      return;
    }
    var first = inputs[0];
    var label = document.querySelector("label[for='" + first.id + "']");
    var texts = box.closest("form").dataset;
    var labelText = label ? label.textContent : first.name;
    var name = fill(texts.anotherValue || "{1}, another value", labelText);
    var template = inputs[inputs.length - 1];
    var shown = template.nextElementSibling;
    if (!shown || shown.type !== "hidden") {
      return;
    }
    var button = document.createElement("button");
    button.type = "button";
    button.className = "add-value";
    button.textContent = texts.addAnother || "Add another";
    button.setAttribute("aria-label", fill(texts.addAnotherNamed || "Add another {1}", labelText));
    box.appendChild(button);
    button.addEventListener("click", function () {
      var input = template.cloneNode(false);
      input.value = "";
      input.id = first.id + "-" + inputsOf(box).length;
      input.setAttribute("aria-label", name);
      input.removeAttribute("aria-describedby");
      input.removeAttribute("aria-invalid");
      var marker = shown.cloneNode(false);
      marker.value = "";
      box.insertBefore(input, button);
      box.insertBefore(marker, button);
      input.focus();
    });
  });
})();
