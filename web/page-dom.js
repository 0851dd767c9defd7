// The page's elements, by id: how every module of the page reaches them,
// so that none of them needs to know another's.

export const $ = (id) => document.getElementById(id);
