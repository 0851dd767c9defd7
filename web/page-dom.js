// The page's elements, by id: how every module of the page reaches them.

export const $ = (id) => document.getElementById(id);
